// The GPU presenter's device-free pieces: which surface format, alpha mode
// and usage it takes, how a captured frame is laid out in its read-back buffer
// and turned into RGBA, and how the read-back is waited for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "shell/desktop/presenters/gpu_capture.hpp"

namespace {

using namespace orvel::shell::desktop::detail;
using namespace std::chrono_literals;

struct FormatCase {
  const char* name;
  std::vector<WGPUTextureFormat> offered;
  WGPUTextureFormat chosen;
};

TEST(SurfaceFormat, FollowsTheOfferedOrder) {
  const std::vector<FormatCase> cases{
      {"bgra first", {WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_RGBA8Unorm},
       WGPUTextureFormat_BGRA8Unorm},
      {"rgba first", {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_BGRA8Unorm},
       WGPUTextureFormat_RGBA8Unorm},
      // Mesa's X11 driver lists the sRGB format first; the linear one wins.
      {"srgb listed first",
       {WGPUTextureFormat_BGRA8UnormSrgb, WGPUTextureFormat_BGRA8Unorm},
       WGPUTextureFormat_BGRA8Unorm},
      {"neither", {WGPUTextureFormat_RGB10A2Unorm, WGPUTextureFormat_RGBA16Float},
       WGPUTextureFormat_RGB10A2Unorm},
      {"nothing offered", {}, WGPUTextureFormat_Undefined},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(choose_surface_format(c.offered), c.chosen) << c.name;
  }
}

TEST(SurfaceFormat, AlphaModeIsTheFirstOfferedElseAutomatic) {
  const std::vector<WGPUCompositeAlphaMode> offered{WGPUCompositeAlphaMode_Inherit,
                                                    WGPUCompositeAlphaMode_Opaque};
  EXPECT_EQ(choose_alpha_mode(offered), WGPUCompositeAlphaMode_Inherit);
  EXPECT_EQ(choose_alpha_mode({}), WGPUCompositeAlphaMode_Auto);
}

// The surface is always drawn into, and copied from only when it offers
// that and a capture can read its format.
TEST(SurfaceUsage, CopiesFromTheSurfaceOnlyWhenOfferedAndCapturable) {
  constexpr WGPUTextureUsage draw = WGPUTextureUsage_RenderAttachment;
  constexpr WGPUTextureUsage copy = WGPUTextureUsage_CopySrc;
  const struct {
    const char* name;
    WGPUTextureUsage offered;
    WGPUTextureFormat format;
    WGPUTextureUsage chosen;
  } cases[] = {
      // Mesa's X11 surface offers copying, sampling and drawing.
      {"copy offered", copy | WGPUTextureUsage_TextureBinding | draw, WGPUTextureFormat_BGRA8Unorm,
       draw | copy},
      {"copy offered, rgba", copy | draw, WGPUTextureFormat_RGBA8Unorm, draw | copy},
      {"copy offered, srgb", copy | draw, WGPUTextureFormat_BGRA8UnormSrgb, draw | copy},
      {"drawing alone", draw, WGPUTextureFormat_BGRA8Unorm, draw},
      {"copying to, not from", WGPUTextureUsage_CopyDst | draw, WGPUTextureFormat_RGBA8Unorm, draw},
      {"format a capture cannot read", copy | draw, WGPUTextureFormat_RGB10A2Unorm, draw},
      {"nothing offered", WGPUTextureUsage_None, WGPUTextureFormat_BGRA8Unorm, draw},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_surface_usage(c.offered, c.format), c.chosen) << c.name;
  }
}

TEST(CaptureLayout, RowsArePaddedTo256Bytes) {
  EXPECT_EQ(capture_row_pitch(1), 256u);
  EXPECT_EQ(capture_row_pitch(3), 256u);
  EXPECT_EQ(capture_row_pitch(64), 256u);
  EXPECT_EQ(capture_row_pitch(65), 512u);
  EXPECT_EQ(capture_row_pitch(1280), 5120u);
  // No overflow at the largest width the type holds.
  EXPECT_EQ(capture_row_pitch(0xFFFFFFFFu), (std::uint64_t{0xFFFFFFFFu} * 4 + 255) / 256 * 256);
}

TEST(CaptureLayout, OnlyEightBitRgbaAndBgraAreCapturable) {
  for (const WGPUTextureFormat format :
       {WGPUTextureFormat_RGBA8Unorm, WGPUTextureFormat_RGBA8UnormSrgb,
        WGPUTextureFormat_BGRA8Unorm, WGPUTextureFormat_BGRA8UnormSrgb}) {
    EXPECT_TRUE(capturable(format)) << format;
  }
  for (const WGPUTextureFormat format :
       {WGPUTextureFormat_RGB10A2Unorm, WGPUTextureFormat_RGBA16Float,
        WGPUTextureFormat_Undefined, WGPUTextureFormat_R8Unorm}) {
    EXPECT_FALSE(capturable(format)) << format;
  }
}

// A 3 x 1 frame read from a 256-byte row: 12 bytes, every fourth 255, red
// and blue swapped for the BGRA formats; the padding and the source alpha
// are never read into the result.
TEST(CaptureLayout, UnpacksOneRowOfThreePixels) {
  std::vector<std::uint8_t> mapped(2 * 256, 0xEE);
  const std::uint8_t texels[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::copy(std::begin(texels), std::end(texels), mapped.begin());
  struct Case {
    WGPUTextureFormat format;
    std::vector<std::uint8_t> rgba;
  };
  const std::vector<Case> cases{
      {WGPUTextureFormat_BGRA8Unorm, {3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 255}},
      {WGPUTextureFormat_BGRA8UnormSrgb, {3, 2, 1, 255, 7, 6, 5, 255, 11, 10, 9, 255}},
      {WGPUTextureFormat_RGBA8Unorm, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255}},
      {WGPUTextureFormat_RGBA8UnormSrgb, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unpack_capture(mapped, 256, 3, 1, c.format), c.rgba) << c.format;
  }
}

TEST(CaptureLayout, TakesEachRowFromItsPitch) {
  // Two rows of two pixels, 256 bytes apart; the bytes between are padding.
  std::vector<std::uint8_t> mapped(512, 0xEE);
  const std::uint8_t first[8] = {10, 20, 30, 0, 11, 21, 31, 0};
  const std::uint8_t second[8] = {40, 50, 60, 0, 41, 51, 61, 0};
  std::copy(std::begin(first), std::end(first), mapped.begin());
  std::copy(std::begin(second), std::end(second), mapped.begin() + 256);
  EXPECT_EQ(unpack_capture(mapped, 256, 2, 2, WGPUTextureFormat_RGBA8Unorm),
            (std::vector<std::uint8_t>{10, 20, 30, 255, 11, 21, 31, 255, 40, 50, 60, 255, 41,
                                       51, 61, 255}));
}

// A surface format a capture cannot read fails before anything is asked of
// the device, and still says the frame's size.
TEST(CaptureLayout, UnsupportedFormatFailsWithItsSize) {
  const Capture capture = capture_frame(nullptr, nullptr, nullptr, WGPUTextureFormat_RGB10A2Unorm,
                                        nullptr, 3, 1, WGPUColor{0.0, 0.0, 0.0, 1.0});
  EXPECT_EQ(capture, (Capture{3, 1, {}, "gpu_capture_unsupported_format"}));
}

// The callback as the implementation calls it, with the info handed out.
void answer(const WGPUBufferMapCallbackInfo& info, WGPUMapAsyncStatus status) {
  info.callback(status, WGPUStringView{nullptr, 0}, info.userdata1, info.userdata2);
}

TEST(ReadbackWait, AnAnswerDuringAPollEndsTheWait) {
  const MapRequest request;
  const WGPUBufferMapCallbackInfo info = request.callback_info();
  EXPECT_EQ(info.mode, WGPUCallbackMode_AllowSpontaneous);
  EXPECT_FALSE(request.status().has_value());
  int polls = 0;
  const bool answered = request.wait(
      [&] {
        if (++polls == 3) answer(info, WGPUMapAsyncStatus_Success);
      },
      5000ms);
  EXPECT_TRUE(answered);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(request.status(), WGPUMapAsyncStatus_Success);
}

// A device that never answers costs the time limit, not the UI thread.
TEST(ReadbackWait, GivesUpAtItsTimeLimit) {
  const MapRequest request;
  const WGPUBufferMapCallbackInfo info = request.callback_info();
  int polls = 0;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(request.wait([&] { ++polls; }, 30ms));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 30ms);
  EXPECT_GT(polls, 1);
  // The implementation cancels the mapping when the buffer goes; the late
  // answer must land in live memory (the sanitizer build would see a write
  // into a dead frame) and release the callback's share.
  answer(info, WGPUMapAsyncStatus_CallbackCancelled);
  EXPECT_EQ(request.status(), WGPUMapAsyncStatus_CallbackCancelled);
}

TEST(ReadbackWait, AnswerOutlivesTheRequest) {
  WGPUBufferMapCallbackInfo info;
  {
    const MapRequest request;
    info = request.callback_info();
    EXPECT_FALSE(request.wait([] {}, 1ms));
  }
  // The waiting frame is gone; the callback still has its own share.
  answer(info, WGPUMapAsyncStatus_Aborted);
}

// Spontaneous callbacks may run on the implementation's own thread while
// the UI thread polls.
TEST(ReadbackWait, AnswerFromAnotherThread) {
  const MapRequest request;
  const WGPUBufferMapCallbackInfo info = request.callback_info();
  std::atomic<bool> go{false};
  std::thread device([&] {
    while (!go.load()) std::this_thread::yield();
    answer(info, WGPUMapAsyncStatus_Success);
  });
  const bool answered = request.wait([&] { go.store(true); }, 5000ms);
  device.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(request.status(), WGPUMapAsyncStatus_Success);
}

}  // namespace
