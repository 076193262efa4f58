// Hostile paths and files: overlong paths through the real exports, the
// line reader's extreme buffer sizes, a full disk, a 100 MB document read in
// constant memory, and no file left open on any path.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <string>

#include "test_support.h"

namespace qrvl::test {
namespace {

namespace fs = std::filesystem;

// ---- The real library, loaded by path, its exports looked up by name.

class Library {
public:
    Library() : handle_(dlopen(QRVL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL)) {}
    ~Library() {
        if (handle_ != nullptr) dlclose(handle_);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    bool loaded() const { return handle_ != nullptr; }
    template <typename F>
    F* Find(const char* name) const {
        return reinterpret_cast<F*>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

using RtfConvertFn = int(const char*, const char*);
using OpenFn = void*(const char*);
using GetLineFn = int(void*, char*, int);
using CloseFn = void(void*);
using LoadFileFn = int(const char*, int);

struct LineExports {
    OpenFn* open;
    GetLineFn* getline;
    CloseFn* close;
};

LineExports FindLineExports(const Library& lib) {
    return {lib.Find<OpenFn>("ifstream_open"), lib.Find<GetLineFn>("ifstream_getline"),
            lib.Find<CloseFn>("ifstream_close")};
}

// A path of exactly n characters under dir that names no file.
std::string LongPath(const fs::path& dir, std::size_t n) {
    std::string p = dir.string() + "/";
    while (p.size() < n) p += p.size() % 200 == 199 ? '/' : 'n';
    p.resize(n);
    if (p.back() == '/') p.back() = 'n';
    return p;
}

// A path of n characters that does name dir/in.rtf, through "./" steps.
std::string LongSpelling(const fs::path& dir, std::size_t n) {
    std::string tail = "/in.rtf";
    std::string p = dir.string();
    while (p.size() + tail.size() + 2 <= n) p += "/.";
    if (p.size() + tail.size() < n) p += "/";
    return p + tail;
}

struct LongPathCase {
    const char* what;
    bool longInput;
    bool longOutput;
    bool inputExists; // the long input names the real file through "./" steps
    int status;
};

TEST(HostileFiles, TenThousandCharacterPathsThroughRtfConvert) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    auto* rtfConvert = lib.Find<RtfConvertFn>("RTFConvert");
    ASSERT_NE(nullptr, rtfConvert);
    const LongPathCase cases[] = {
        {"long missing input", true, false, false, 8},
        {"long input naming a real file", true, false, true, 8},
        {"long output", false, true, false, 9},
        {"both long", true, true, false, 8},
    };
    for (const LongPathCase& c : cases) {
        TempDir dir;
        WriteFile(dir / "in.rtf", "{\\rtf1 x}");
        std::string input = (dir / "in.rtf").string();
        if (c.longInput) input = c.inputExists ? LongSpelling(dir.path(), 10000) : LongPath(dir.path(), 10000);
        std::string output = c.longOutput ? LongPath(dir.path(), 10000) : (dir / "out.html").string();
        ASSERT_EQ(10000u, (c.longInput ? input : output).size());
        EXPECT_EQ(c.status, rtfConvert(input.c_str(), output.c_str())) << c.what;
        EXPECT_EQ("{\\rtf1 x}", ReadFile(dir / "in.rtf")) << c.what;
        // Nothing was created anywhere in the folder.
        std::size_t entries = 0;
        for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename() != "in.rtf";
        EXPECT_EQ(0u, entries) << c.what;
    }
}

TEST(HostileFiles, TenThousandCharacterPathsThroughTheOtherExports) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    LineExports line = FindLineExports(lib);
    auto* loadFile = lib.Find<LoadFileFn>("NCAPI_LoadFile");
    ASSERT_TRUE(line.open && line.getline && line.close && loadFile);
    TempDir dir;
    WriteFile(dir / "in.txt", "line\n");
    for (const std::string& path : {LongPath(dir.path(), 10000), LongSpelling(dir.path(), 10000)}) {
        ASSERT_EQ(10000u, path.size());
        // A path that cannot be opened still gives a stream, one that reads as empty.
        void* stream = line.open(path.c_str());
        ASSERT_NE(nullptr, stream);
        char buffer[8] = "junk";
        EXPECT_EQ(0, line.getline(stream, buffer, sizeof buffer));
        EXPECT_STREQ("", buffer);
        line.close(stream);
        // The slot is free again.
        stream = line.open((dir / "in.txt").c_str());
        ASSERT_NE(nullptr, stream);
        EXPECT_EQ(5, line.getline(stream, buffer, sizeof buffer));
        EXPECT_STREQ("line", buffer);
        line.close(stream);
        // No browser answers here; the call must still come back with 1.
        std::fflush(stdout);
        EXPECT_EQ(1, loadFile(path.c_str(), 0));
    }
}

// A buffer of size bytes whose pages only exist once touched, so a host's
// 2 GB buffer costs what the reader writes into it.
class SparseBuffer {
public:
    explicit SparseBuffer(std::size_t size)
        : size_(size),
          data_(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {}
    ~SparseBuffer() {
        if (data_ != MAP_FAILED) munmap(data_, size_);
    }
    SparseBuffer(const SparseBuffer&) = delete;
    SparseBuffer& operator=(const SparseBuffer&) = delete;
    char* get() const { return data_ == MAP_FAILED ? nullptr : static_cast<char*>(data_); }

private:
    std::size_t size_;
    void* data_;
};

TEST(HostileFiles, LineReaderBufferSizesAtTheLimits) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    LineExports line = FindLineExports(lib);
    ASSERT_TRUE(line.open && line.getline && line.close);
    TempDir dir;
    WriteFile(dir / "small.txt", "ab\r\ncd\n" + std::string(70000, 'e'));
    SparseBuffer huge(static_cast<std::size_t>(INT_MAX));
    ASSERT_NE(nullptr, huge.get());
    char one = 'x', two[2] = {'x', 'x'};
    struct Call {
        const char* what;
        char* buffer;
        int size;
        int count;
        bool stores; // a line (maybe empty) is stored, ended by NUL
        std::string line;
    };
    const Call calls[] = {
        {"size 1 takes nothing", &one, 1, 0, true, ""},
        {"size 2 takes one character", two, 2, 1, true, "a"},
        {"size 2 again", two, 2, 1, true, "b"},
        {"size 2 meets the LF alone", two, 2, 1, true, ""},
        {"size 2^31-1 takes the next line", huge.get(), INT_MAX, 3, true, "cd"},
        {"size 2^31-1 takes a line longer than the read buffer", huge.get(), INT_MAX, 70000, true,
         std::string(70000, 'e')},
        {"size 2^31-1 at the end", huge.get(), INT_MAX, 0, true, ""},
        {"size 1 at the end", &one, 1, 0, true, ""},
        {"size INT_MIN at the end", nullptr, INT_MIN, 0, false, ""},
    };
    void* stream = line.open((dir / "small.txt").c_str());
    ASSERT_NE(nullptr, stream);
    for (const Call& c : calls) {
        EXPECT_EQ(c.count, line.getline(stream, c.buffer, c.size)) << c.what;
        if (c.stores) {
            EXPECT_TRUE(c.line == c.buffer) << c.what << ": " << std::strlen(c.buffer) << " characters";
        }
    }
    line.close(stream);
}

#ifdef __linux__
TEST(HostileFiles, FullDiskIsNotReportedAsSuccess) {
    TempDir dir;
    // Enough output to need several flushes, and a tiny one that only the
    // last flush at closing writes.
    const struct {
        const char* what;
        std::string rtf;
    } cases[] = {
        {"large output", "{\\rtf1 " + std::string(300000, 'x') + "}"},
        {"one byte", "x"},
    };
    for (const auto& c : cases) {
        WriteFile(dir / "in.rtf", c.rtf);
        EXPECT_EQ(ConvertStatus::OutputOpenFailed, ConvertFiles((dir / "in.rtf").c_str(), "/dev/full")) << c.what;
        // A stop of the converter keeps its own status.
        WriteFile(dir / "in.rtf", c.rtf + "\\'zz");
        EXPECT_EQ(ConvertStatus::InvalidHex, ConvertFiles((dir / "in.rtf").c_str(), "/dev/full")) << c.what;
    }
    // An empty result writes nothing and so cannot fail.
    WriteFile(dir / "in.rtf", "");
    EXPECT_EQ(ConvertStatus::Ok, ConvertFiles((dir / "in.rtf").c_str(), "/dev/full"));
}

// ---- Memory of a large conversion, from the kernel's accounting.

long StatusFieldKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

TEST(HostileFiles, HundredMegabytesOfTextInFlatMemory) {
    constexpr std::size_t Chunk = 1 << 20, Chunks = 100;
    std::string chunk(Chunk, ' ');
    for (std::size_t i = 0; i < Chunk; ++i) chunk[i] = i % 7 == 6 ? ' ' : static_cast<char>('a' + i % 23);
    TempDir dir;
    {
        std::ofstream out(dir / "big.rtf", std::ios::binary);
        for (std::size_t i = 0; i < Chunks; ++i) out.write(chunk.data(), static_cast<std::streamsize>(Chunk));
        ASSERT_TRUE(out.good());
    }
    // Writing 5 to clear_refs resets the peak resident size (VmHWM), so the
    // peak read afterwards belongs to the conversion alone.
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.close();
        ASSERT_TRUE(reset.good()) << "cannot reset the peak resident size through /proc/self/clear_refs";
    }
    long before = StatusFieldKb("VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_EQ(ConvertStatus::Ok, ConvertFiles((dir / "big.rtf").c_str(), (dir / "big.html").c_str()));
    long peak = StatusFieldKb("VmHWM");
    // The reader and writer work in fixed blocks; 100 MB may not show up.
    EXPECT_LT(peak - before, 16 * 1024) << "peak " << peak << " kB, before " << before << " kB";
    ASSERT_EQ(Chunk * Chunks, fs::file_size(dir / "big.html"));
    std::ifstream html(dir / "big.html", std::ios::binary);
    std::string piece(Chunk, '\0');
    for (std::size_t i = 0; i < Chunks; ++i) {
        html.read(piece.data(), static_cast<std::streamsize>(Chunk));
        ASSERT_TRUE(piece == chunk) << "chunk " << i;
    }
}

std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) n += e.path().filename() != "";
    return n;
}

TEST(HostileFiles, NoPathLeavesAFileOpen) {
    TempDir dir;
    WriteFile(dir / "in.rtf", "{\\rtf1 x}");
    WriteFile(dir / "bad.rtf", "{\\'zz");
    const struct {
        std::string input, output;
        ConvertStatus status;
    } cases[] = {
        {(dir / "in.rtf").string(), (dir / "out.html").string(), ConvertStatus::Ok},
        {(dir / "bad.rtf").string(), (dir / "out.html").string(), ConvertStatus::InvalidHex},
        {(dir / "none.rtf").string(), (dir / "out.html").string(), ConvertStatus::InputOpenFailed},
        {dir.path().string(), (dir / "out.html").string(), ConvertStatus::InputOpenFailed},
        {(dir / "in.rtf").string(), (dir / "no/out.html").string(), ConvertStatus::OutputOpenFailed},
        {(dir / "in.rtf").string(), (dir / "in.rtf").string(), ConvertStatus::OutputOpenFailed},
        {(dir / "in.rtf").string(), "/dev/full", ConvertStatus::OutputOpenFailed},
    };
    std::size_t open = OpenDescriptors();
    for (int round = 0; round < 50; ++round)
        for (const auto& c : cases) ASSERT_EQ(c.status, ConvertFiles(c.input.c_str(), c.output.c_str())) << c.input;
    EXPECT_EQ(open, OpenDescriptors());
}
#endif

} // namespace
} // namespace qrvl::test
