// The standard library's error helpers of the program's own: each raises what the library's
// raises, with the library's text, and such an error ends in the standard error box.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

#include "forms/application.h"
#include "support/dialog_script.h"

namespace {

// What an error raised shows of itself: the class that catches it, and its text.
struct Raised {
  std::string kind;
  std::string text;
  // The defaulted comparison lets EXPECT_EQ check the kind and the text together, so the right
  // class with the wrong text still fails.
  bool operator==(const Raised&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so a failed EXPECT_EQ prints each value
// as its kind and quoted text instead of raw bytes.
void PrintTo(const Raised& raised, std::ostream* out) {
  *out << raised.kind << " \"" << raised.text << "\"";
}

template <class Action>
Raised RaisedBy(Action&& action) {
  // The handlers are tried in order, so std::bad_array_new_length, which derives from
  // std::bad_alloc, must come first. The stdexcept classes such as std::out_of_range have no
  // handler of their own and land in the last one, which is why the tables expect the kind
  // "std::exception" for them.
  try {
    action();
  } catch (const std::bad_array_new_length& error) {
    return {"std::bad_array_new_length", error.what()};
  } catch (const std::bad_alloc& error) {
    return {"std::bad_alloc", error.what()};
  } catch (const std::bad_cast& error) {
    return {"std::bad_cast", error.what()};
  } catch (const std::bad_typeid& error) {
    return {"std::bad_typeid", error.what()};
  } catch (const std::bad_exception& error) {
    return {"std::bad_exception", error.what()};
  } catch (const std::exception& error) {
    return {"std::exception", error.what()};
  }
  // This is reached only when the action returns normally, so a helper that raises nothing fails
  // against any expected value.
  return {"nothing", ""};
}

TEST(LibraryErrors, EachHelperRaisesTheLibrarysClassOrAStandardErrorWithItsText) {
  // Each row names the helper for SCOPED_TRACE, holds a captureless lambda that converts to the
  // plain function pointer, and gives the Raised it must produce.
  const struct {
    const char* helper;
    void (*raise)();
    Raised expected;
  } cases[] = {
      {"bad_alloc", [] { std::__throw_bad_alloc(); }, {"std::bad_alloc", "std::bad_alloc"}},
      {"bad_array_new_length",
       [] { std::__throw_bad_array_new_length(); },
       {"std::bad_array_new_length", "std::bad_array_new_length"}},
      {"bad_cast", [] { std::__throw_bad_cast(); }, {"std::bad_cast", "std::bad_cast"}},
      {"bad_typeid", [] { std::__throw_bad_typeid(); }, {"std::bad_typeid", "std::bad_typeid"}},
      {"bad_exception",
       [] { std::__throw_bad_exception(); },
       {"std::bad_exception", "std::bad_exception"}},
      {"length_error",
       [] { std::__throw_length_error("vector::reserve"); },
       {"std::exception", "vector::reserve"}},
      {"logic_error", [] { std::__throw_logic_error("logic"); }, {"std::exception", "logic"}},
      {"domain_error", [] { std::__throw_domain_error("domain"); }, {"std::exception", "domain"}},
      {"invalid_argument",
       [] { std::__throw_invalid_argument("stoi"); },
       {"std::exception", "stoi"}},
      {"out_of_range", [] { std::__throw_out_of_range("at"); }, {"std::exception", "at"}},
      {"runtime_error",
       [] { std::__throw_runtime_error("runtime"); },
       {"std::exception", "runtime"}},
      {"range_error", [] { std::__throw_range_error("range"); }, {"std::exception", "range"}},
      {"overflow_error",
       [] { std::__throw_overflow_error("overflow"); },
       {"std::exception", "overflow"}},
      {"underflow_error",
       [] { std::__throw_underflow_error("underflow"); },
       {"std::exception", "underflow"}},
      {"out_of_range_fmt, as the string's substr formats it",
       [] {
         // The arguments 5 and 3 rebuild the text that substr gives for position 5 of "abc" in the
         // next test, so both tests check one wording.
         std::__throw_out_of_range_fmt("%s: __pos (which is %zu) > this->size() (which is %zu)",
                                       "basic_string::substr", std::size_t{5}, std::size_t{3});
       },
       {"std::exception", "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"}},
      {"out_of_range_fmt, the largest size and a percent sign",
       [] { std::__throw_out_of_range_fmt("%zu is 100%%", SIZE_MAX); },
       {"std::exception", std::to_string(SIZE_MAX) + " is 100%"}},
      // A text longer than the error holds is cut, never written past its end.
      {"out_of_range_fmt, a text too long",
       [] {
         // 2000 characters go through %s, but only the first 511 are expected, so the trailing '!'
         // never appears in the text.
         static const std::string argument(2000, 'x');
         std::__throw_out_of_range_fmt("%s!", argument.c_str());
       },
       {"std::exception", std::string(511, 'x')}},
  };
  for (const auto& each : cases) {
    // SCOPED_TRACE adds the helper's name to any failure inside this iteration.
    SCOPED_TRACE(each.helper);
    EXPECT_EQ(RaisedBy(each.raise), each.expected);
  }
}

// What the program's containers raise, with the text the library gives it.
TEST(LibraryErrors, TheContainersRaiseThemWithTheLibrarysTexts) {
  // substr(5) on "abc" asks for position 5 in a string of size 3.
  EXPECT_EQ(RaisedBy([] { (void)std::string("abc").substr(5); }),
            (Raised{"std::exception",
                    "basic_string::substr: __pos (which is 5) > this->size() (which is 3)"}));
  EXPECT_EQ(RaisedBy([] { (void)std::vector<int>().at(1); }),
            (Raised{"std::exception",
                    "vector::_M_range_check: __n (which is 1) >= this->size() (which is 0)"}));
  // max_size() + 1 is more elements than the vector may hold, so reserve raises the length error
  // whose whole text is "vector::reserve".
  EXPECT_EQ(RaisedBy([] {
              std::vector<int> too_many;
              too_many.reserve(too_many.max_size() + 1);
            }),
            (Raised{"std::exception", "vector::reserve"}));
}

// Raised inside the patch run, each is reported as any other error is: in the standard error
// box, with its text and the full stop the box's rule gives it.
TEST(LibraryErrors, TheyEndInTheStandardErrorBox) {
  // HandleException is reached through the global Application, so the global points at this
  // instance for the loop and is cleared before the unique_ptr destroys it.
  const auto application = std::make_unique<TApplication>();
  Application = application.get();
  const struct {
    const char* name;
    void (*raise)();
    std::string text;
  } cases[] = {
      {"out of range", [] { (void)std::vector<int>().at(1); },
       "vector::_M_range_check: __n (which is 1) >= this->size() (which is 0)"},
      {"length", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); },
       "vector::reserve."},
      {"memory", [] { std::__throw_bad_alloc(); }, "std::bad_alloc."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    // A new script is made for each case and answers the box with OK, so Shown() lists only the
    // boxes this case opened.
    DialogScript script({Click("OK")});
    try {
      each.raise();
    } catch (...) {
      // HandleException takes no argument, so it is called while the caught error is still being
      // handled.
      Application->HandleException();
    }
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_TRUE(script.Shown()[0].ErrorBox);
    // The expected texts show the box's rule: "vector::reserve" and "std::bad_alloc" gain a full
    // stop, while the range-check text, which ends in a parenthesis, is shown as raised.
    EXPECT_EQ(script.Shown()[0].Text, each.text);
  }
  Application = nullptr;
}

}  // namespace
