#include "image_files.h"

#include <cstdio>
#include <system_error>

#include "platform.h"
#include "textio/file_open.h"

namespace qrvl::cli {

namespace fs = std::filesystem;

namespace {

// The path made absolute; an empty one (the folder of a bare file name) is
// the current folder.
fs::path Absolute(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path.empty() ? fs::path(".") : path, ec);
    return (ec ? path : absolute).lexically_normal();
}

bool IsUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

} // namespace

std::string ImageStem(const std::string& images, const std::string& base, const std::string& output) {
    const fs::path page = Absolute(PathOf(output));
    std::error_code ec;
    const fs::path from = base.empty() ? fs::current_path(ec) : Absolute(PathOf(base));
    fs::path relative = page.lexically_relative(from);
    if (relative.empty() || *relative.begin() == "..") relative = page.relative_path();
    return Utf8Of(PathOf(images) / relative.parent_path() / relative.stem());
}

std::string UrlOfPath(const fs::path& relative) {
    static const char* hex = "0123456789ABCDEF";
    std::string url;
    bool first = true;
    for (const fs::path& part : relative) {
        if (!first) url += '/';
        first = false;
        for (unsigned char c : Utf8Of(part)) {
            if (IsUnreserved(c)) {
                url += static_cast<char>(c);
            } else {
                url += '%';
                url += hex[c >> 4];
                url += hex[c & 15];
            }
        }
    }
    return url;
}

const char* QRVL_LIB_CALL WriteImage(const qrvl_picture* picture, void* user) {
    auto& files = *static_cast<ImageFiles*>(user);
    fs::path path = files.stem;
    // Appended, not "-" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on that.
    std::string leaf(1, '-');
    leaf += std::to_string(picture->number);
    leaf += '.';
    leaf += picture->extension;
    path += PathOf(leaf);
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    const std::string name = Utf8Of(path);
    std::FILE* out = OpenOutputFile(name.c_str(), PathEncoding::Utf8);
    bool written = out != nullptr;
    if (out != nullptr) {
        files.written.push_back(path);
        if (picture->data_size > 0 && std::fwrite(picture->data, 1, picture->data_size, out) != picture->data_size)
            written = false;
        if (std::fclose(out) != 0) written = false;
    }
    if (!written) {
        if (files.failedPath.empty()) files.failedPath = name;
        return nullptr;
    }
    files.url = UrlOfPath(Absolute(path).lexically_relative(Absolute(files.pageDir)));
    return files.url.c_str();
}

void RemoveImages(ImageFiles& files) {
    std::error_code ec;
    for (const fs::path& path : files.written) fs::remove(path, ec);
    files.written.clear();
}

} // namespace qrvl::cli
