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
    Images,
    Report,
    FrontMatter
};

// Indexed by the choice's number: QRVL_PROFILE_HTML5 0, QRVL_PROFILE_LEGACY 1;
// QRVL_FORMAT_HTML 0, QRVL_FORMAT_TEXT 1, QRVL_FORMAT_MARKDOWN 2.
constexpr const char* Profiles[] = {"html5", "legacy", nullptr};
constexpr const char* Formats[] = {"html", "text", "markdown", nullptr};
static_assert(QRVL_PROFILE_HTML5 == 0 && QRVL_PROFILE_LEGACY == 1 && QRVL_FORMAT_HTML == 0 && QRVL_FORMAT_TEXT == 1 &&
              QRVL_FORMAT_MARKDOWN == 2);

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
    {FrontMatter, QRVL_FLAG_FRONT_MATTER, "--front-matter"},
};

// Each option's paragraph in the manual page (roff).
constexpr const char* OutputDirManual =
    "Write the outputs into\n"
    ".IR DIR ,\n"
    "made when missing. Files found under a folder keep their place below it.";
constexpr const char* RecursiveManual =
    "Take a folder\n"
    ".I INPUT\n"
    "as every\n"
    ".B .rtf\n"
    "file under it.";
constexpr const char* JobsManual =
    "Convert up to\n"
    ".I N\n"
    "files at a time (1 to 256). html5 conversions run on threads, and their\n"
    "messages come in command-line order; legacy conversions run each in its own\n"
    "process. The default is 1.";
constexpr const char* QuietManual = "No progress line, no summary and no warnings; failures are still reported.";
constexpr const char* ToManual =
    "An HTML page (the default), or UTF\\-8 text with LF line ends: one line per\n"
    "paragraph, table cells separated by a tab and rows by a line end, list\n"
    "labels written as text, for search indexers. Text goes to\n"
    ".IR NAME .txt.\n"
    "Or Markdown: CommonMark with the GitHub extensions (tables, strikethrough,\n"
    "footnotes), every character of the text escaped where Markdown would read\n"
    "it as syntax, in\n"
    ".IR NAME .md.";
constexpr const char* FragmentManual = "Write the body's content only, for embedding in a page of one's own.";
constexpr const char* StrictManual =
    "Fail on the first fault of the input, with its status, instead of repairing\n"
    "it; no output is left behind.";
constexpr const char* KeepHeadersManual =
    "Keep the document's page headers and footers, as\n"
    ".B <header>\n"
    "and\n"
    ".BR <footer> .";
constexpr const char* NoStyleManual =
    "The structure alone: no fonts, sizes, colours, spacing, borders or page\n"
    "breaks as CSS.";
constexpr const char* ImagesManual =
    "Write each picture as a file of its own instead of embedding it in the page\n"
    "as a data: URI: under\n"
    ".IR DIR ,\n"
    "in a tree that mirrors the pages' tree (under\n"
    ".B \\-o\n"
    "its folder, else the working folder), named after the page and a number\n"
    ".RI ( report\\-1.png ),\n"
    "and linked from the page by a path relative to it. A picture whose bytes\n"
    "are not what the document says is written as\n"
    ".I .bin\n"
    "and the page shows a placeholder frame. Not with standard output.";
constexpr const char* FrontMatterManual =
    "With\n"
    ".BR \"\\-\\-to markdown\" :\n"
    "begin with the document's title, author, subject and keywords, and the\n"
    "times it was created and last revised (ISO 8601, in the document's own\n"
    "local time), as YAML front matter.";
constexpr const char* RawHtmlManual =
    "For a mail body that wraps HTML: write the sender's HTML character for\n"
    "character (in UTF\\-8, with only its charset declaration rewritten), for\n"
    "hosts that sanitise it themselves. By default that HTML is re-written\n"
    "through an allowlist: no scripts, event handlers, frames, objects or forms,\n"
    "links only to http, https, mailto and tel.";
constexpr const char* RemoteImagesManual =
    "For a mail body that wraps HTML: keep images fetched from the network,\n"
    "which tell the sender that the mail was read. By default only images\n"
    "carried in the message\n"
    ".RB ( cid: )\n"
    "are kept.";
constexpr const char* ReportManual =
    "Write one line of JSON per input to\n"
    ".I FILE\n"
    ".RB ( \\- :\n"
    "standard output), in the order of the inputs, for programs that read the\n"
    "results: its\n"
    ".BR path ,\n"
    ".BR output ,\n"
    ".B status\n"
    "(the exit status it would give) and its\n"
    ".BR name ,\n"
    "the number of\n"
    ".B repairs\n"
    "and the\n"
    ".B first_fault\n"
    "(null, or its\n"
    ".BR code ,\n"
    ".BR name ,\n"
    ".B text\n"
    "and byte\n"
    ".BR offset ;\n"
    "for a file that failed, its failure). The file is made before the first\n"
    "conversion: a\n"
    ".I FILE\n"
    "that cannot be written fails at once.";
constexpr const char* ProfileManual =
    "The html5 profile (the default), or the legacy page of qrvl0032's\n"
    ".BR RTFConvert ,\n"
    "byte for byte. The legacy profile takes none of the options above from\n"
    ".B \\-\\-to text\n"
    "to\n"
    ".BR \\-\\-remote\\-images :\n"
    "each is a usage error with it.";

// clang-format off
constexpr OptionSpec Rows[] = {
    {.shortName = 'o', .longName = "output-dir",    .id = OutputDir,    .value = OptionValue::Text,   .valueName = "DIR",  .needs = "a folder", .help = "write the outputs into DIR (made if missing)", .manual = OutputDirManual},
    {.shortName = 'r', .longName = "recursive",     .id = Recursive,                                                                             .help = "an INPUT folder gives every .rtf file under it", .manual = RecursiveManual},
    {.shortName = 'j', .longName = "jobs",          .id = Jobs,         .value = OptionValue::Number, .valueName = "N",    .low = 1, .high = MaxJobs, .help = "convert N files at a time", .manual = JobsManual},
    {.shortName = 'q', .longName = "quiet",         .id = Quiet,                                                                                 .help = "no progress, summary or warnings: errors only", .manual = QuietManual},
    {.longName = "to",                              .id = To,           .value = OptionValue::Choice, .valueName = "FORMAT", .choices = Formats,   .help = "html (the default), text (NAME.txt) or markdown (NAME.md)", .manual = ToManual},
    {.longName = "fragment",                        .id = Fragment,                                                                              .help = "the body's content only, for embedding", .manual = FragmentManual},
    {.longName = "strict",                          .id = Strict,                                                                                .help = "fail on the first fault instead of repairing it", .manual = StrictManual},
    {.longName = "keep-headers",                    .id = KeepHeaders,                                                                           .help = "keep page headers and footers", .manual = KeepHeadersManual},
    {.longName = "no-style",                        .id = NoStyle,                                                                               .help = "the structure alone: no fonts, colours or spacing (no CSS)", .manual = NoStyleManual},
    {.longName = "images",                          .id = Images,       .value = OptionValue::Text,   .valueName = "DIR",  .needs = "a folder", .help = "pictures as files under DIR, linked from the pages", .manual = ImagesManual},
    {.longName = "front-matter",                    .id = FrontMatter,                                                                           .help = "Markdown: the title, author, subject and dates as YAML front matter", .manual = FrontMatterManual},
    {.longName = "raw-html",                        .id = RawHtml,                                                                               .help = "a mail body's HTML as its sender wrote it, unfiltered", .manual = RawHtmlManual},
    {.longName = "remote-images",                   .id = RemoteImages,                                                                          .help = "keep a mail body's images from the network", .manual = RemoteImagesManual},
    {.longName = "report",                          .id = Report,       .value = OptionValue::Text,   .valueName = "FILE", .needs = "a file",   .help = "one JSON line per input in FILE: its status and first fault", .manual = ReportManual},
    {.longName = "profile",                         .id = Profile,      .value = OptionValue::Choice, .valueName = "NAME", .choices = Profiles,  .help = "html5 (the default) or legacy: qrvl0032's page", .manual = ProfileManual},
};
// clang-format on

} // namespace

const OptionTable ConvertOptionTable = Rows;

std::string ParseConvertOptions(int argc, char** argv, int first, ConvertOptions& options) {
    auto error = ParseOptions(argc, argv, first, ConvertOptionTable, [&](int id, const OptionArg& arg) -> std::string {
        switch (id) {
        case OperandId: options.operands.emplace_back(arg.text); break;
        case HelpId: options.help = true; break;
        case OutputDir: options.outputDir = arg.text; break;
        case Recursive: options.recursive = true; break;
        case Jobs: options.jobs = arg.number; break;
        case Quiet: options.quiet = true; break;
        case Profile: options.profile = arg.number; break;
        case To: options.format = arg.number; break;
        case Report: options.reportFile = arg.text; break;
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
    if (!error.empty() || options.help) return error;
    // Checked after the whole line: the options may come in any order.
    if (options.format == QRVL_FORMAT_TEXT && options.html5Only.empty()) options.html5Only = "--to text";
    if (options.format == QRVL_FORMAT_MARKDOWN && options.html5Only.empty()) options.html5Only = "--to markdown";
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

const char* OutputExtension(int format) {
    switch (format) {
    case QRVL_FORMAT_TEXT: return ".txt";
    case QRVL_FORMAT_MARKDOWN: return ".md";
    default: return ".html";
    }
}

} // namespace qrvl::cli
