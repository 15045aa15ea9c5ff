// Every test of this program draws into a frame context of its own, as a
// run would hold one, so no test sees what an earlier test's frames left.
#include <gtest/gtest.h>

#include <memory>

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop {
namespace {

class FrameContextPerTest : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo& /*test*/) override {
    context_ = std::make_unique<detail::FrameContext>();
    hold_ = std::make_unique<detail::FrameContextHold>(*context_);
  }
  void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
    hold_.reset();
    context_.reset();
  }

 private:
  std::unique_ptr<detail::FrameContext> context_;
  std::unique_ptr<detail::FrameContextHold> hold_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FrameContextPerTest);
  return true;
}();

}  // namespace
}  // namespace orvel::shell::desktop
