// Varnok's editor images, the one list of them: the build embeds the files
// under these numbers (cmake/EmbedImages.cmake reads the rows below), the
// editor layout loads them by it and the tests check the panel against it.
#pragma once

#include "platform/editor/editor_types.h"

namespace varnok {

// One row per image: {number, source file, frames}.
inline constexpr EditorImage kBackgroundImage = {100, "resources/img/background.png", 1};
inline constexpr EditorImage kKnobImage = {101, "resources/img/knob.png", 151};
inline constexpr EditorImage kButtonImage = {102, "resources/img/switch.png", 2};
inline constexpr EditorImage kChannelLightImage = {103, "resources/img/channelled.png", 2};
inline constexpr EditorImage kModeLightImage = {104, "resources/img/modeled.png", 2};
inline constexpr EditorImage kRedLightImage = {105, "resources/img/redled.png", 2};
inline constexpr EditorImage kTwoColourLightImage = {106, "resources/img/greenredled.png", 2};

}  // namespace varnok
