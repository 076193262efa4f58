// Pictures in an HTML page (or Markdown): by default a data: URI streamed as the bytes
// come (only the first bytes are held, to check them against the format the
// document claims); with a callback, each picture is held and handed to it,
// and the page links the URL it returns. Metafiles are held to be drawn; a
// picture that cannot be shown becomes a placeholder: an empty frame of its
// size, with alt text naming its format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "html5/base64.h"
#include "html5/events.h"

namespace qrvl::html5 {

// A picture handed to the callback.
struct PictureFile {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    const char* mimeType = "";
    const char* extension = "";
    std::uint64_t number = 0; // 1 for the page's first picture
    bool linked = false;      // the page shows the URL returned; else a placeholder
};

// Returns the URL the page links the picture as, or null for the
// placeholder. The string is copied before the next call.
using PictureUrlFn = const char* (*)(void* user, const PictureFile& file);

// The most bytes of one picture held (a metafile, or any picture given to
// the callback); a larger one becomes the placeholder.
inline constexpr std::size_t MaxHeldPicture = 64u * 1024 * 1024;

struct PictureWriter {
    PictureUrlFn callback = nullptr;
    void* callbackUser = nullptr;
    bool markdown = false;   // ![alt](src) instead of <img>
    std::uint64_t count = 0; // pictures so far

    // The picture being written.
    enum class Mode : std::uint8_t { Deciding, Streaming, Holding, Dropping };
    Mode mode = Mode::Deciding;
    PictureInfo info; // info.alt points into alt
    std::string alt;
    std::string head;      // its first bytes, up to SignatureSize
    std::string held;      // Holding: all its bytes
    bool matches = false;  // its first bytes are what its format says
    bool tooLarge = false; // more than MaxHeldPicture bytes to hold
    Base64Encoder base64;
};

void PictureEnter(PictureWriter& w, const PictureInfo& info, std::string& out);
void PictureData(PictureWriter& w, const unsigned char* bytes, std::size_t size, std::string& out);
void PictureLeave(PictureWriter& w, std::string& out);

// The placeholder's src: an SVG frame of the size (96 by 96 when unknown).
std::string PlaceholderUri(std::uint32_t width, std::uint32_t height);

} // namespace qrvl::html5
