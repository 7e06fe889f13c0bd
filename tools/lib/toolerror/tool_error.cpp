/*
 * Defines Error's two message forms and Fail, which throws the single-message form.
 */
#include "toolerror/tool_error.h"

namespace toolerror {

Error::Error(const std::string& why) : std::runtime_error(why) {}

Error::Error(const std::string& file, const std::string& why)
    : std::runtime_error(file + ": " + why) {}

void Fail(const std::string& why) {
  throw Error(why);
}

}  // namespace toolerror
