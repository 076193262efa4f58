// --images DIR: each picture of a page written as a file of its own, in a
// tree under DIR that mirrors the pages' tree, and linked from the page by
// a path relative to it. Built on libqrvl's picture callback.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "qrvl.h"

namespace qrvl::cli {

// Where the pictures of the page at output go: images/relative/name, with
// relative the page's folder under base (-o's folder, else the working
// folder); a page outside base keeps its whole path under images. Each
// picture is then NAME-N.EXT.
std::string ImageStem(const std::string& images, const std::string& base, const std::string& output);

struct ImageFiles {
    std::filesystem::path stem;    // the pictures are stem-1.png, stem-2.jpg, ...
    std::filesystem::path pageDir; // the page's folder: links are relative to it
    std::vector<std::filesystem::path> written;
    std::string url;        // the link last returned
    std::string failedPath; // a picture that could not be written; empty: none
};

// The picture callback (user: an ImageFiles): writes the picture, returns
// its link.
const char* QRVL_LIB_CALL WriteImage(const qrvl_picture* picture, void* user);

// Removes the pictures written for a page that failed.
void RemoveImages(ImageFiles& files);

// A relative path as a URL path: '/' between names, and every byte other
// than letters, digits and - . _ ~ percent-encoded.
std::string UrlOfPath(const std::filesystem::path& relative);

} // namespace qrvl::cli
