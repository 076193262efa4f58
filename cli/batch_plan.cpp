#include "batch_plan.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

#include "image_files.h"
#include "platform.h"

namespace qrvl::cli {

namespace fs = std::filesystem;

namespace {

bool EndsWithNoCase(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(PathOf(path), ec);
}

std::uintmax_t SizeOf(const fs::path& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// Every .rtf file under root, in name order; links to folders are not
// followed, so a loop of links cannot trap the walk.
std::vector<fs::path> RtfFilesUnder(const fs::path& root) {
    std::vector<fs::path> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) && EndsWithNoCase(Utf8Of(it->path().filename()), ".rtf")) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

void AddFile(BatchPlan& plan, const fs::path& input, const fs::path& output) {
    PlannedFile file;
    file.input = Utf8Of(input);
    file.output = Utf8Of(output);
    file.size = file.input == StandardStream ? 0 : SizeOf(input);
    plan.files.push_back(std::move(file));
}

// The output of input under -o dir: dir/relative/name.html.
fs::path OutputIn(const std::string& outputDir, const fs::path& relative, const char* extension) {
    return PathOf(outputDir) / PathOf(DefaultOutput(Utf8Of(relative), extension));
}

// The usage error for a two-name form whose output has another format's
// extension.
std::string WrongExtension(const std::string& output, int format) {
    std::string text = "'";
    text.append(output);
    if (format == QRVL_FORMAT_TEXT)
        return text.append(
            "' is no name for text: with --to text the output ends in .txt, or is - for standard output");
    if (format == QRVL_FORMAT_MARKDOWN)
        return text.append(
            "' is no name for Markdown: with --to markdown the output ends in .md, or is - for standard output");
    return text.append(
        "' is no name for a page: the output ends in .html or .htm, or is - for standard output "
        "(--to text writes .txt)");
}

// Two inputs must not write one page: the later one is refused.
void RefuseSharedOutputs(BatchPlan& plan) {
    std::set<fs::path> taken;
    for (auto& file : plan.files) {
        if (file.refused != QRVL_OK || file.output == StandardStream) continue;
        std::error_code ec;
        fs::path key = fs::absolute(PathOf(file.output), ec).lexically_normal();
        if (!taken.insert(key).second) {
            file.refused = QRVL_OUTPUT_OPEN_FAILED;
            file.reason = file.output + " is also the output of an earlier input";
        }
    }
}

// --images: where each page's pictures go. Pictures are files beside a page
// file, so a page on standard output can have none.
std::string PlanImages(const ConvertOptions& options, BatchPlan& plan) {
    if (options.imagesDir.empty()) return {};
    for (auto& file : plan.files) {
        if (file.output == StandardStream)
            return "--images writes pictures as files linked from a page file: not with standard output";
        if (file.refused == QRVL_OK) file.images = ImageStem(options.imagesDir, options.outputDir, file.output);
    }
    return {};
}

} // namespace

std::string DefaultOutput(const std::string& input, const char* extension) {
    // A dot that starts the file name (".notes") begins no extension.
    std::size_t slash = input.find_last_of("/\\");
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = input.find_last_of('.');
    if (dot != std::string::npos && dot > nameStart) return input.substr(0, dot) + extension;
    return input + extension;
}

bool HasPageExtension(const std::string& name) { return EndsWithNoCase(name, ".html") || EndsWithNoCase(name, ".htm"); }

bool HasOutputExtension(const std::string& name, int format) {
    if (format == QRVL_FORMAT_TEXT) return EndsWithNoCase(name, ".txt");
    if (format == QRVL_FORMAT_MARKDOWN) return EndsWithNoCase(name, ".md");
    return HasPageExtension(name);
}

namespace {

std::string PlanFiles(const ConvertOptions& options, BatchPlan& plan) {
    const auto& operands = options.operands;
    if (operands.empty()) return "convert needs an input file";
    const char* extension = OutputExtension(options.format);

    if (operands.size() == 2 && options.outputDir.empty() && !options.recursive && !IsFolder(operands[1])) {
        const std::string& output = operands[1];
        if (output == StandardStream || HasOutputExtension(output, options.format)) {
            AddFile(plan, PathOf(operands[0]), PathOf(output));
            return {};
        }
        int other = options.format == QRVL_FORMAT_TEXT ? QRVL_FORMAT_HTML : QRVL_FORMAT_TEXT;
        if (HasOutputExtension(output, other)) return WrongExtension(output, options.format);
        // A name that is no file to convert and no RTF name can only be
        // meant as the output: taken, and said so, rather than failing as
        // an input after the first one was written.
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(PathOf(output), ec)) && !EndsWithNoCase(output, ".rtf")) {
            AddFile(plan, PathOf(operands[0]), PathOf(output));
            plan.notice = "qrvl: " + output + ": warning: taken as the output: no such file to convert (" +
                          (options.format == QRVL_FORMAT_TEXT ? "a text's name ends in .txt)\n"
                                                              : "a page's name ends in .html or .htm)\n");
            return {};
        }
    }

    // Standard input has no name to give its output: it goes to standard
    // output, and only as the one input.
    for (const auto& operand : operands) {
        if (operand != StandardStream) continue;
        if (operands.size() > 1 || options.recursive)
            return "- (standard input) is converted alone: qrvl convert - [OUTPUT]";
        if (!options.outputDir.empty())
            return "- (standard input) has no name to write into -o: qrvl convert - OUTPUT" + std::string(extension);
        AddFile(plan, PathOf(StandardStream), PathOf(StandardStream));
        return {};
    }

    plan.batch = operands.size() > 1;
    for (const auto& operand : operands) {
        if (IsFolder(operand)) {
            // Without -r a folder is refused with a hint, which a lone
            // folder gets alone, without a summary.
            if (!options.recursive) {
                PlannedFile file;
                file.input = operand;
                file.refused = QRVL_INPUT_OPEN_FAILED;
                file.reason = "is a folder (use -r to convert the .rtf files in it)";
                plan.files.push_back(std::move(file));
                continue;
            }
            plan.batch = true;
            for (const auto& input : RtfFilesUnder(PathOf(operand))) {
                fs::path output =
                    options.outputDir.empty()
                        ? PathOf(DefaultOutput(Utf8Of(input), extension))
                        : OutputIn(options.outputDir, input.lexically_relative(PathOf(operand)), extension);
                AddFile(plan, input, output);
            }
            continue;
        }
        fs::path output = options.outputDir.empty()
                              ? PathOf(DefaultOutput(operand, extension))
                              : OutputIn(options.outputDir, PathOf(operand).filename(), extension);
        AddFile(plan, PathOf(operand), output);
    }
    RefuseSharedOutputs(plan);
    return {};
}

} // namespace

std::string PlanBatch(const ConvertOptions& options, BatchPlan& plan) {
    std::string error = PlanFiles(options, plan);
    return error.empty() ? PlanImages(options, plan) : error;
}

} // namespace qrvl::cli
