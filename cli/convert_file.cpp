#include "convert_file.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "api/stdio_stream.h"
#include "image_files.h"
#include "platform.h"
#include "textio/file_open.h"

namespace qrvl::cli {

namespace fs = std::filesystem;

namespace {

// Where the output goes: a file, or memory until the conversion has
// succeeded (--strict to standard output, which cannot be taken back).
struct Sink {
    std::FILE* file = nullptr;
    bool hold = false;
    std::string held;
    int error = 0; // errno of the first write that failed
};

int QRVL_LIB_CALL WriteToSink(const char* data, std::size_t size, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    if (sink.hold) {
        sink.held.append(data, size);
        return 0;
    }
    if (std::fwrite(data, 1, size, sink.file) == size) return 0;
    if (sink.error == 0) sink.error = errno;
    return 1;
}

FileResult ResultOf(const qrvl_result& r) {
    FileResult result;
    result.status = r.status;
    result.repairs = r.repairs;
    result.firstFault = r.first_fault;
    result.firstFaultOffset = r.first_fault_offset;
    if (r.first_fault_message != nullptr) result.message = r.first_fault_message;
    return result;
}

FileResult Failure(int status, std::string reason = {}) {
    FileResult result;
    result.status = status;
    result.reason = std::move(reason);
    return result;
}

// A failure the system gave a reason for (an errno value), about the file
// named by about (empty: the input).
FileResult SystemFailure(int status, int error, std::string about = {}) {
    FileResult result;
    result.status = status;
    result.cause = ErrorText(error);
    result.about = std::move(about);
    return result;
}

bool IsRegularFile(std::FILE* file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
}

FileResult ConvertStream(std::FILE* in, Sink& sink, const qrvl_options& options) {
    qrvl_result r = QRVL_RESULT_INIT;
    qrvl_convert_stream(api::ReadFromFile, in, WriteToSink, &sink, &options, &r);
    return ResultOf(r);
}

void MakeOutputFolder(const std::string& output) {
    std::error_code ec;
    auto parent = PathOf(output).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
}

void BinaryMode([[maybe_unused]] std::FILE* stream) {
#ifdef _WIN32
    _setmode(_fileno(stream), _O_BINARY);
#endif
}

int ProcessId() {
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// The most of the target's name a temporary name repeats: with what is
// added, it stays within the 255 bytes a file name may have.
constexpr std::size_t TemporaryStemSize = 200;

// A name beside target that no file has: hidden, with this process's id and
// a number of its own, so parallel conversions never share one.
std::string TemporaryName(const fs::path& target) {
    static std::atomic<unsigned> counter{0};
    std::error_code ec;
    for (;;) {
        // Cut between characters, never inside one's UTF-8 bytes.
        std::string stem = Utf8Of(target.filename());
        std::size_t cut = stem.size() < TemporaryStemSize ? stem.size() : TemporaryStemSize;
        while (cut > 0 && cut < stem.size() && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        std::string name = ".";
        name.append(stem, 0, cut).append(".qrvl-");
        name.append(std::to_string(ProcessId()));
        name.append("-").append(std::to_string(counter++)).append(".tmp");
        fs::path path = target.parent_path() / PathOf(name);
        if (!fs::exists(fs::symlink_status(path, ec))) return Utf8Of(path);
    }
}

// Runs convert (which writes the path it is given) for target: into a
// temporary file that replaces target only when the conversion succeeds. A
// target that exists and is no regular file (a device such as /dev/null)
// is written in place, and so is one in a folder where no new file can be
// made; a link to a file keeps being one (the file it points to is
// replaced).
template <typename Convert>
FileResult WriteThroughTemporary(const std::string& target, Convert convert) {
    std::error_code ec;
    fs::path path = PathOf(target);
    fs::file_status status = fs::status(path, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) return convert(target);
    fs::path final = path;
    if (fs::exists(status) && fs::is_symlink(fs::symlink_status(path, ec))) {
        fs::path resolved = fs::canonical(path, ec);
        if (!ec) final = resolved;
    }
    std::string temporary = TemporaryName(final);
    std::FILE* probe = OpenOutputFile(temporary.c_str(), PathEncoding::Utf8);
    if (probe == nullptr) return convert(target);
    std::fclose(probe);
    FileResult result = convert(temporary);
    if (result.status == QRVL_OK) {
        fs::rename(PathOf(temporary), final, ec);
        if (ec) {
            result = Failure(QRVL_OUTPUT_OPEN_FAILED);
            result.cause = ErrorText(ec);
            result.about = target;
        }
    }
    if (result.status != QRVL_OK) fs::remove(PathOf(temporary), ec);
    return result;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return fs::equivalent(PathOf(a), PathOf(b), ec) && !ec;
}

// To standard output: the input file or standard input through a stream.
FileResult ConvertToStandardOutput(const PlannedFile& file, const qrvl_options& options) {
    bool fromStandardInput = file.input == StandardStream;
    std::FILE* in = fromStandardInput ? stdin : OpenInputFile(file.input.c_str(), PathEncoding::Utf8);
    if (in == nullptr) return SystemFailure(QRVL_INPUT_OPEN_FAILED, errno);
    if (fromStandardInput) BinaryMode(stdin);
    BinaryMode(stdout);
    Sink sink;
    sink.file = stdout;
    sink.hold = (options.flags & QRVL_FLAG_STRICT) != 0;
    FileResult result = ConvertStream(in, sink, options);
    if (!fromStandardInput) std::fclose(in);
    if (result.status == QRVL_READ_FAILED && fromStandardInput)
        return Failure(QRVL_READ_FAILED, "standard input cannot be read");
    if (result.status == QRVL_OK && !sink.held.empty() &&
        std::fwrite(sink.held.data(), 1, sink.held.size(), stdout) != sink.held.size()) {
        result.status = QRVL_WRITE_FAILED;
        sink.error = errno;
    }
    if (std::fflush(stdout) != 0 && result.status == QRVL_OK) {
        result.status = QRVL_WRITE_FAILED;
        sink.error = errno;
    }
    if (result.status != QRVL_WRITE_FAILED) return result;
    result = Failure(QRVL_WRITE_FAILED, "standard output cannot be written");
    result.cause = ErrorText(sink.error);
    return result;
}

// The input (a file, or standard input) converted into the file at path,
// which is the output the user named or a temporary name for it; a failure
// of the output names the one the user named. An html5 output that fails
// is removed (a legacy page keeps what was written before a stop).
FileResult ConvertInto(const PlannedFile& file, const std::string& path, const qrvl_options& options) {
    bool fromStandardInput = file.input == StandardStream;
    std::FILE* in = stdin;
    if (fromStandardInput) {
        BinaryMode(stdin);
    } else if (in = OpenInputFile(file.input.c_str(), PathEncoding::Utf8); in == nullptr) {
        return SystemFailure(QRVL_INPUT_OPEN_FAILED, errno);
    }
    // Opening the output empties it: never do that to the input itself.
    if (!fromStandardInput && IsSameFile(in, path.c_str(), PathEncoding::Utf8)) {
        std::fclose(in);
        return Failure(QRVL_OUTPUT_OPEN_FAILED, "the output would replace the input");
    }
    std::FILE* out = OpenOutputFile(path.c_str(), PathEncoding::Utf8);
    if (out == nullptr) {
        int error = errno;
        FileResult result = SystemFailure(QRVL_OUTPUT_OPEN_FAILED, error, file.output);
        if (!fromStandardInput) std::fclose(in);
        return result;
    }
    std::setvbuf(out, nullptr, _IOFBF, api::FileBufferSize);
    bool removable = options.profile != QRVL_PROFILE_LEGACY && IsRegularFile(out);
    Sink sink;
    sink.file = out;
    FileResult result = ConvertStream(in, sink, options);
    if (!fromStandardInput) std::fclose(in);
    // The file must hold every byte: a short write or a failed close (disk
    // full, I/O error) is a failure of the output file.
    int closeError = std::fclose(out) != 0 ? errno : 0;
    if (result.status == QRVL_WRITE_FAILED || (result.status == QRVL_OK && closeError != 0))
        result = SystemFailure(QRVL_OUTPUT_OPEN_FAILED, sink.error != 0 ? sink.error : closeError, file.output);
    if (result.status == QRVL_READ_FAILED && fromStandardInput)
        result = Failure(QRVL_READ_FAILED, "standard input cannot be read");
    if (result.status != QRVL_OK && removable) RemoveFile(path.c_str(), PathEncoding::Utf8);
    return result;
}

// The page alone, through a temporary file where it can be.
FileResult ConvertPage(const PlannedFile& file, const qrvl_options& options) {
    MakeOutputFolder(file.output);
    auto convert = [&](const std::string& path) { return ConvertInto(file, path, options); };
    // The legacy page is written in place, as qrvl0032 writes it.
    if (options.profile == QRVL_PROFILE_LEGACY) return convert(file.output);
    if (file.input != StandardStream && SameFile(file.input, file.output))
        return Failure(QRVL_OUTPUT_OPEN_FAILED, "the output would replace the input");
    return WriteThroughTemporary(file.output, convert);
}

} // namespace

FileResult ConvertFile(const PlannedFile& file, const qrvl_options& given) {
    if (file.output == StandardStream) return ConvertToStandardOutput(file, given);
    qrvl_options options = given;
    ImageFiles images;
    if (!file.images.empty()) {
        images.stem = PathOf(file.images);
        images.pageDir = PathOf(file.output).parent_path();
        options.picture = WriteImage;
        options.picture_user = &images;
    }
    FileResult result = ConvertPage(file, options);
    if (result.status == QRVL_OK && !images.failedPath.empty())
        result = Failure(QRVL_OUTPUT_OPEN_FAILED, "the picture " + images.failedPath + " cannot be written");
    if (result.status != QRVL_OK) RemoveImages(images);
    return result;
}

void ExplainStatus(const PlannedFile& file, FileResult& result) {
    if (result.signal != 0) return;
    if (result.status == QRVL_OUTPUT_OPEN_FAILED) result.about = file.output;
    if (result.status != QRVL_INPUT_OPEN_FAILED) return;
    if (std::FILE* in = OpenInputFile(file.input.c_str(), PathEncoding::Utf8)) {
        std::fclose(in);
    } else {
        result.cause = ErrorText(errno);
    }
}

} // namespace qrvl::cli
