#pragma once

// An environment variable set for the life of one object and put back as it
// was (set to its old value, or unset) when the object ends. The
// environment is the process's: use it only where no other thread reads it.

#include <stdlib.h>

#include <optional>
#include <string>

namespace orvel::test_support {

class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace orvel::test_support
