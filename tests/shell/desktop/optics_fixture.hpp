#pragma once

// What the studios' window tests share: the run's studio slots synchronous
// for the test's life, as in scripted runs, and a design that does not
// close.

#include <gtest/gtest.h>

#include "shell/desktop/studios/studio_async_slot.hpp"
#include "shell/semantics/studios/optics_fixture.hpp"

namespace orvel::shell::desktop::testing {

using shell::testing::open_design;

class SynchronousStudio : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_flag = detail::studio_async_flag();
    detail::studio_async_flag() = false;
  }
  void TearDown() override { detail::studio_async_flag() = kept_flag; }

 private:
  bool kept_flag = true;
};

}  // namespace orvel::shell::desktop::testing
