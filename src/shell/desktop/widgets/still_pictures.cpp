/*
 * Puts a picture on a draw list: its ground first, then one image from the presenter's hook in the
 * frame context, or the shapes when the hook is empty or returns none.
 */
#include "shell/desktop/widgets/still_pictures.hpp"

#include "shell/desktop/widgets/frame_context.hpp"

namespace orvel::shell::desktop::detail {

StillPictureImages& still_picture_images() { return frame_context().still_picture_images; }

void draw_still_picture(ImDrawList& draw, const StillPicture& picture) {
  picture.ground(draw);
  if (const StillPictureImages& images = still_picture_images(); images) {
    if (const std::optional<ImTextureRef> image = images(picture, draw)) {
      draw.AddImage(*image, picture.min, picture.max);
      return;
    }
  }
  picture.shapes(draw);
}

}  // namespace orvel::shell::desktop::detail
