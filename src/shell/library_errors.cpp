// The standard library's helpers that raise its errors (std::__throw_*), defined here so that the
// library's own file of them is never linked: that file holds the standard error classes, whose
// reference-counted message strings pull in both string instantiations and std::random_device,
// about 86 KB with their unwind tables, for errors that only a fault in the program or exhausted
// memory raises. Every helper of that file is defined here, so none of them can pull it in.
//
// Each raises what the library raises, with the library's text: the allocation, cast and
// typeid errors as the library's own classes (small files of their own), the others as
// LibraryError, derived from std::exception like the library's classes. The program catches no
// standard error by its class: each ends in the standard error box, or the last-chance box, with
// its text, as the library's would.
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <typeinfo>

namespace {

// A standard library error with the library's text, held in the error itself: raising it
// allocates nothing but the error, which the runtime takes from its reserve when memory is out.
class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* text) { Append(text); }
  LibraryError(const char* format, std::va_list arguments) { Format(format, arguments); }
  const char* what() const noexcept override { return text_; }

 private:
  // The library's texts are short; a longer one is cut, never written past the end.
  static constexpr std::size_t kCapacity = 512;

  void Append(const char* text) {
    for (; text != nullptr && *text != '\0' && length_ + 1 < kCapacity; ++text)
      text_[length_++] = *text;
    text_[length_] = '\0';
  }
  void AppendNumber(std::size_t value) {
    char digits[24];
    std::size_t at = sizeof digits - 1;
    digits[at] = '\0';
    do {
      digits[--at] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    Append(digits + at);
  }
  // The conversions the library's formats use: %s, %zu and %%. Any other is kept as written.
  void Format(const char* format, std::va_list arguments) {
    for (const char* at = format; at != nullptr && *at != '\0'; ++at) {
      if (at[0] == '%' && at[1] == 's') {
        Append(va_arg(arguments, const char*));
        ++at;
      } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
        AppendNumber(va_arg(arguments, std::size_t));
        at += 2;
      } else if (at[0] == '%' && at[1] == '%') {
        Append("%");
        ++at;
      } else {
        const char one[2] = {*at, '\0'};
        Append(one);
      }
    }
  }

  char text_[kCapacity] = {};
  std::size_t length_ = 0;
};

}  // namespace

namespace std {

void __throw_bad_alloc() {
  throw bad_alloc();
}
void __throw_bad_array_new_length() {
  throw bad_array_new_length();
}
void __throw_bad_cast() {
  throw bad_cast();
}
void __throw_bad_typeid() {
  throw bad_typeid();
}
void __throw_bad_exception() {
  throw bad_exception();
}
void __throw_logic_error(const char* text) {
  throw LibraryError(text);
}
void __throw_domain_error(const char* text) {
  throw LibraryError(text);
}
void __throw_invalid_argument(const char* text) {
  throw LibraryError(text);
}
void __throw_length_error(const char* text) {
  throw LibraryError(text);
}
void __throw_out_of_range(const char* text) {
  throw LibraryError(text);
}
void __throw_out_of_range_fmt(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  const LibraryError error(format, arguments);
  va_end(arguments);
  throw error;
}
void __throw_runtime_error(const char* text) {
  throw LibraryError(text);
}
void __throw_range_error(const char* text) {
  throw LibraryError(text);
}
void __throw_overflow_error(const char* text) {
  throw LibraryError(text);
}
void __throw_underflow_error(const char* text) {
  throw LibraryError(text);
}

}  // namespace std
