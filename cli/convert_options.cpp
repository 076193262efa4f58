#include "convert_options.h"

namespace qrvl::cli {

namespace {

enum ConvertOptionId : int {
    OutputDir,
    Recursive,
    Jobs,
    Quiet,
    Profile,
    To,
    Fragment,
    Strict,
    KeepHeaders,
    NoStyle,
    RawHtml,
    RemoteImages,
    Images
};

// Indexed by the choice's number: QRVL_PROFILE_HTML5 0, QRVL_PROFILE_LEGACY 1;
// QRVL_FORMAT_HTML 0, QRVL_FORMAT_TEXT 1.
constexpr const char* Profiles[] = {"html5", "legacy", nullptr};
constexpr const char* Formats[] = {"html", "text", nullptr};
static_assert(QRVL_PROFILE_HTML5 == 0 && QRVL_PROFILE_LEGACY == 1 && QRVL_FORMAT_HTML == 0 && QRVL_FORMAT_TEXT == 1);

// The flag each html5-only flag option sets, by option id.
struct FlagRow {
    int id;
    unsigned flag;
    const char* name;
};
constexpr FlagRow FlagRows[] = {
    {Fragment, QRVL_FLAG_FRAGMENT, "--fragment"},
    {Strict, QRVL_FLAG_STRICT, "--strict"},
    {KeepHeaders, QRVL_FLAG_KEEP_HEADERS, "--keep-headers"},
    {NoStyle, QRVL_FLAG_NO_STYLE, "--no-style"},
    {RawHtml, QRVL_FLAG_RAW_HTML, "--raw-html"},
    {RemoteImages, QRVL_FLAG_REMOTE_IMAGES, "--remote-images"},
};

// clang-format off
constexpr OptionSpec Rows[] = {
    {.shortName = 'o', .longName = "output-dir",    .id = OutputDir,    .value = OptionValue::Text,   .valueName = "DIR",  .needs = "a folder", .help = "write the outputs into DIR (made if missing)"},
    {.shortName = 'r', .longName = "recursive",     .id = Recursive,                                                                             .help = "an INPUT folder gives every .rtf file under it"},
    {.shortName = 'j', .longName = "jobs",          .id = Jobs,         .value = OptionValue::Number, .valueName = "N",    .low = 1, .high = MaxJobs, .help = "convert N files at a time"},
    {.shortName = 'q', .longName = "quiet",         .id = Quiet,                                                                                 .help = "no progress, summary or warnings: errors only"},
    {.longName = "to",                              .id = To,           .value = OptionValue::Choice, .valueName = "FORMAT", .choices = Formats,   .help = "html (the default) or text: UTF-8 text in NAME.txt"},
    {.longName = "fragment",                        .id = Fragment,                                                                              .help = "the body's content only, for embedding"},
    {.longName = "strict",                          .id = Strict,                                                                                .help = "fail on the first fault instead of repairing it"},
    {.longName = "keep-headers",                    .id = KeepHeaders,                                                                           .help = "keep page headers and footers"},
    {.longName = "no-style",                        .id = NoStyle,                                                                               .help = "the structure alone: no fonts, colours or spacing (no CSS)"},
    {.longName = "images",                          .id = Images,       .value = OptionValue::Text,   .valueName = "DIR",  .needs = "a folder", .help = "pictures as files under DIR, linked from the pages"},
    {.longName = "raw-html",                        .id = RawHtml,                                                                               .help = "a mail body's HTML as its sender wrote it, unfiltered"},
    {.longName = "remote-images",                   .id = RemoteImages,                                                                          .help = "keep a mail body's images from the network"},
    {.longName = "profile",                         .id = Profile,      .value = OptionValue::Choice, .valueName = "NAME", .choices = Profiles,  .help = "html5 (the default) or legacy: qrvl0032's page"},
};
// clang-format on

} // namespace

const OptionTable ConvertOptionTable = Rows;

std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options) {
    auto error = ParseOptions(argc, argv, first, ConvertOptionTable, [&](int id, const OptionArg& arg) -> std::string {
        switch (id) {
        case OperandId: options.operands.emplace_back(arg.text); break;
        case OutputDir: options.outputDir = arg.text; break;
        case Recursive: options.recursive = true; break;
        case Jobs: options.jobs = arg.number; break;
        case Quiet: options.quiet = true; break;
        case Profile: options.profile = arg.number; break;
        case To: options.format = arg.number; break;
        case Images:
            options.imagesDir = arg.text;
            if (options.html5Only.empty()) options.html5Only = "--images";
            break;
        default:
            for (const auto& row : FlagRows) {
                if (row.id != id) continue;
                options.flags |= row.flag;
                if (options.html5Only.empty()) options.html5Only = row.name;
            }
            break;
        }
        return {};
    });
    if (!error.empty()) return error;
    // Checked after the whole line: the options may come in any order.
    if (options.format == QRVL_FORMAT_TEXT && options.html5Only.empty()) options.html5Only = "--to text";
    if (options.profile == QRVL_PROFILE_LEGACY && !options.html5Only.empty())
        return options.html5Only + " needs the html5 profile: --profile legacy writes qrvl0032's page only";
    return {};
}

qrvl_options LibraryOptions(const ConvertOptions& options) {
    qrvl_options o = QRVL_OPTIONS_INIT;
    o.profile = options.profile;
    o.format = options.format;
    o.flags = options.flags;
    return o;
}

const char* OutputExtension(int format) { return format == QRVL_FORMAT_TEXT ? ".txt" : ".html"; }

} // namespace qrvl::cli
