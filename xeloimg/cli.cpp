/*
 * Runs the command line: run parses the arguments into its own local variables, then dispatch
 * calls the one do_ function chosen, whose return value becomes the exit status. Show, export and
 * html get their image through image_of, which stops at a file that cannot be read or decoded.
 * Check calls open_image itself, because a refused file is what it has to report on, and import
 * starts from JSON text instead. Results go to Io's out and messages to its err; export, import
 * and html hand their finished text to emit.
 */
#include "xeloimg/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/host_files.h"
#include "xeloimg/check.h"
#include "xeloimg/image.h"
#include "xeloimg/json.h"
#include "xeloimg/render.h"

namespace xeloimg {
namespace {

constexpr const char* kVersion = "xelo-img (XELO1 for Linux) " XELO_VERSION;
// Only do_check returns kErrors. A file the reader refuses gives kErrors there if it has an error
// finding, but kFailed in show, export and html.
constexpr int kClean = 0, kErrors = 1, kFailed = 2;
// Used only with --set: image 7 and later get an extra error but are still read and checked.
constexpr int kSetImages = 6;
// The designer's own limit: a larger file is one its reader refuses.
constexpr size_t kMaxImageBytes = size_t{1} << 20;
// The read limit for import's JSON: 16 x 1,048,576 = 16,777,216 bytes.
constexpr size_t kMaxJsonBytes = size_t{16} << 20;

// Holds references only, so both streams must outlive it; that is also why its const methods can
// write.
struct Io {
  std::ostream& out;
  std::ostream& err;
  // Every message names the program; outside text in it is made visible.
  void say(const std::string& text) const { err << "xelo-img: " << visible(text) << "\n"; }
  void fail(const std::string& file, const std::string& why) const { say(file + ": " + why); }
};

// A file's bytes and what the reader made of them, or why there is none.
struct Opened {
  std::string bytes;
  // Filled only when why is empty; otherwise it stays as default-constructed.
  Loaded loaded;
  std::string why;  // "" when the file could be read
  // Passed on to emit, so that the writer can tell whether the output is the input file.
  host::HostFileId id;
};

// field_base: the fields of the images of its set before it.
Opened open_image(const std::string& file, int field_base = 0) {
  // Each step runs only while why is still empty, so the first failure is the one kept and load
  // never sees bytes that do not look like an image.
  Opened o;
  o.why = host::read_host_file(file, o.bytes, kMaxImageBytes, &o.id);
  if (o.why.empty() && !looks_like_image(o.bytes))
    o.why = o.bytes.empty() ? "an empty file, not an image file" : "not an image file";
  if (o.why.empty()) o.loaded = load(o.bytes, field_base);
  return o;
}

// The image of a file for show, export and html; a message when the file
// cannot be read or the reader refuses it.
std::optional<ImageDef> image_of(const std::string& file, const Io& io, host::HostFileId& id,
                                 Opened* opened = nullptr) {
  // Always opened with a field base of 0: these commands treat the file as a single image, not as
  // part of a set.
  Opened o = open_image(file);
  if (!o.why.empty()) {
    io.fail(file, o.why);
    return std::nullopt;
  }
  // The bytes were read but the decoder refused them. The reasons come from check_image, and its
  // warnings are dropped, since only errors explain a refusal.
  if (!o.loaded.read()) {
    for (const auto& f : check_image(o.bytes, o.loaded))
      if (f.error) io.say(finding_line(file, f));
    return std::nullopt;
  }
  id = o.id;
  // A copy, not a reference into o: o may be moved to the caller on the next line, and is gone at
  // the return in any case.
  ImageDef img = o.loaded.image;
  if (opened) *opened = std::move(o);
  return img;
}

// Writes text to the named file, or to standard output for "" or "-"; never
// over the input file.
bool emit(const std::string& to, const std::string& text, const Io& io,
          const host::HostFileId& input) {
  // A failed flush here prints nothing: the stream keeps its error state, so the flush in dispatch
  // fails too and gives the message.
  if (to.empty() || to == "-") {
    io.out << text;
    return static_cast<bool>(io.out.flush());
  }
  const std::string why = host::write_host_file(to, text, &input);
  if (!why.empty()) io.fail(to, "cannot write: " + why);
  return why.empty();
}

// Page 0 means all pages. Asking for page 3 of a two-page image is a failure, while an image with
// no pages shown without --page prints a note and succeeds.
int do_show(const std::string& file, int page, bool colour, const Io& io) {
  host::HostFileId id;
  const auto img = image_of(file, io, id);
  if (!img) return kFailed;
  if (page > img->pages) {
    io.fail(file, "no page " + std::to_string(page) + ": the image has " +
                      std::to_string(img->pages) + " page(s)");
    return kFailed;
  }
  if (img->pages == 0) io.out << visible(file) << ": no pages\n";
  for (int p = 1; p <= img->pages; ++p) {
    if (page && p != page) continue;
    // The blank line separates pages, so it comes before each page but the first and not at all
    // when a single page was asked for.
    if (p > 1 && !page) io.out << "\n";
    io.out << show_page(*img, p, colour);
  }
  return kClean;
}

// "readable" tells only whether the bytes were obtained and look like an image. A file the decoder
// refused still has it true, with the refusal in "findings"; "reason" is there only when it is
// false.
nlohmann::ordered_json findings_json(const std::string& file, const Opened& o,
                                     const std::vector<Finding>& fs) {
  nlohmann::ordered_json j{{"file", visible(file)}, {"readable", o.why.empty()}};
  if (!o.why.empty()) j["reason"] = o.why;
  auto list = nlohmann::ordered_json::array();
  for (const auto& f : fs)
    list.push_back(
        {{"record", f.record}, {"severity", f.error ? "error" : "warning"}, {"text", f.text}});
  j["findings"] = list;
  return j;
}

// Goes through all files even after a failure, and the status only gets worse: a file with errors
// gives 1, an unreadable one after it gives 2, and another with errors leaves it at 2.
int do_check(const std::vector<std::string>& files, bool json, bool as_set, const Io& io) {
  int status = kClean;
  auto all = nlohmann::ordered_json::array();
  int set_fields = 0;  // the fields of the set's images read so far
  for (size_t i = 0; i < files.size(); ++i) {
    const int number = as_set ? static_cast<int>(i) + 1 : 1;
    // With --set, each image starts from the field count of those before it. Images of 100, 90 and
    // 80 fields get bases 0, 100 and 190, so the third takes the set to 270, past the 256 allowed.
    const Opened o = open_image(files[i], as_set ? set_fields : 0);
    // Must come after open_image, or an image would count its own fields twice. An image that was
    // not decoded adds nothing.
    if (o.loaded.read()) set_fields += static_cast<int>(o.loaded.image.fields.size());
    std::vector<Finding> fs;
    if (!o.why.empty()) {
      io.fail(files[i], o.why);
      status = kFailed;
    } else {
      fs = check_image(o.bytes, o.loaded);
      // Put in front as a finding of record 1, which keeps the list in record order.
      if (as_set && number > kSetImages)
        fs.insert(fs.begin(), Finding{1, true,
                                      "image " + std::to_string(number) +
                                          " of the set: the designer holds six images in a set"});
      for (const auto& f : fs) {
        if (f.error && status == kClean) status = kErrors;
        if (!json) io.out << finding_line(files[i], f) << "\n";
      }
    }
    // Files that could not be read get an entry too, so the array has one element for each
    // argument, in the same order.
    if (json) all.push_back(findings_json(files[i], o, fs));
  }
  // The replace handler matters: by default dump throws on text that is not valid UTF-8, and here
  // such bytes become replacement characters. The array is printed once, after the last file.
  if (json) io.out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return status;
}

int do_export(const std::string& file, const std::string& to, const Io& io) {
  Opened o;
  host::HostFileId id;
  const auto img = image_of(file, io, id, &o);
  if (!img) return kFailed;
  // A result of 0 means no record would be rewritten. Neither this warning nor the next stops the
  // export or changes its status.
  if (const int at = first_rewritten_record(o.bytes, o.loaded))
    io.say(file + ":" + std::to_string(at) +
           ": warning: not as the designer writes it; an import writes the designer's form");
  const std::string json = to_json(*img);
  ImageDef back;
  // Tries the import on the JSON just made; back is thrown away, as only the refusal text is
  // wanted.
  if (const std::string why = from_json(json, back); !why.empty())
    io.say(file + ": warning: beyond what the designer allows; an import refuses it: " + why);
  return emit(to, json, io, id) ? kClean : kFailed;
}

int do_import(const std::string& file, const std::string& to, const Io& io) {
  std::string text;
  host::HostFileId id;
  if (const std::string why = host::read_host_file(file, text, kMaxJsonBytes, &id); !why.empty()) {
    io.fail(file, why);
    return kFailed;
  }
  ImageDef img;
  // The JSON is judged in full before emit is called, so a refused one leaves an existing output
  // file as it was.
  if (const std::string why = from_json(text, img); !why.empty()) {
    io.fail(file, why + "; nothing written");
    return kFailed;
  }
  return emit(to, file_bytes(img), io, id) ? kClean : kFailed;
}

int do_html(const std::string& file, const std::string& to, const Io& io) {
  host::HostFileId id;
  const auto img = image_of(file, io, id);
  if (!img) return kFailed;
  // The page title is the name without its directories: "sets/a/MAIN.IMG" gives "MAIN.IMG".
  const size_t slash = file.find_last_of('/');
  const std::string title = slash == std::string::npos ? file : file.substr(slash + 1);
  return emit(to, html_page(*img, visible(title)), io, id) ? kClean : kFailed;
}

struct CommandHelp {
  const char *name, *usage, *text;
};

// The help of each command, in the form the other programs give theirs.
constexpr CommandHelp kCommands[] = {
    {"show", "show [--page N] [--color auto|always|never] FILE",
     "Prints the pages of the image file FILE as text, each with a line per field.\n"
     "  --page N       only page N (1 to 10)\n"
     "  --color WHEN   in the designer's colours: auto (on a terminal, unless\n"
     "                 NO_COLOR is set or TERM is dumb), always or never\n"},
    {"check", "check [--json] [--set] FILE...",
     "Reports what the designer would refuse in each image file, a line each as\n"
     "FILE:RECORD: error|warning: text. Status 0 clean, 1 errors, 2 a file unread.\n"
     "  --json   the findings as JSON\n"
     "  --set    the files are images 1, 2, .. (six at most) of one set, whose\n"
     "           fields count together (256 at most)\n"},
    {"export", "export [-o OUT.json] FILE",
     "Writes the whole image file FILE as JSON (docs/xelo-img-json.md).\n"
     "  -o, --output OUT.json   the JSON file (default: standard output)\n"},
    {"import", "import -o FILE IN.json",
     "Writes the image file FILE from its JSON, held to what the designer allows.\n"
     "  -o, --output FILE   the image file to write\n"},
    {"html", "html [-o OUT.html] FILE",
     "Writes one self-contained HTML page of the image file FILE.\n"
     "  -o, --output OUT.html   the HTML file (default: standard output)\n"},
};

std::string program_help() {
  std::string h;
  // Seven spaces match the width of "usage: ", which lines up the later usage lines under the
  // first.
  for (const auto& c : kCommands)
    h += std::string(h.empty() ? "usage: " : "       ") + "xelo-img " + c.usage + "\n";
  return h +
         "       xelo-img [COMMAND] --help | --version\n"
         "Looks at, checks and converts the designer's image files (.IMG).\n"
         "  show     the pages as text, each with its fields\n"
         "  check    what the designer would refuse, as FILE:RECORD: error|warning: text\n"
         "  export   the image as JSON\n"
         "  import   an image file from its JSON\n"
         "  html     one self-contained HTML page of the image\n"
         "-o replaces a regular file whole and never the input file; - is standard\n"
         "output. Exit status: 0 done, 1 check found errors, 2 a file could not be\n"
         "read, was refused or could not be written, or the command line was wrong.\n"
         "See xelo-img(1).\n";
}

// The top-level app's name is not in the table, so it falls through to the whole program's help.
std::string help_of(const CLI::App* app) {
  for (const auto& c : kCommands)
    if (app->get_name() == c.name) return std::string("usage: xelo-img ") + c.usage + "\n" + c.text;
  return program_help();
}

// What the parser could not place, named: an unknown option (a word before
// any "--" that begins with "-"), or a first word that is no command. Empty
// when nothing was left over.
std::string left_over(const CLI::App& app, int argc, const char* const* argv) {
  const std::vector<std::string> rest = app.remaining(true);
  std::vector<std::string> options;
  // A lone "-" is not taken as an option, since it names standard output.
  for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i)
    if (argv[i][0] == '-' && argv[i][1] != '\0') options.emplace_back(argv[i]);
  // Compares the whole argument but reports only the part before "=": "--colour=always" is named
  // as "--colour".
  for (const auto& r : rest)
    if (std::find(options.begin(), options.end(), r) != options.end())
      return "unknown option: " + r.substr(0, r.find('='));
  // Once a command was recognised, a surplus word is not an unknown command; the result is then
  // empty and the caller uses the parser's own text.
  if (!rest.empty() && app.get_subcommands().empty()) return "unknown command: " + rest[0];
  return {};
}

// The option parser's messages, as the program's own: help and the version
// to standard output, a usage fault as one line on standard error.
int parse_failure(const CLI::App& app, const CLI::ParseError& e, int argc, const char* const* argv,
                  const Io& io) {
  // The parser reports help and version requests as exceptions too, with exit code 0.
  if (e.get_exit_code() == 0) return app.exit(e, io.out, io.err) == 0 ? kClean : kFailed;
  const std::string named = left_over(app, argc, argv);
  io.say((named.empty() ? std::string(e.what()) : named) +
         " (xelo-img --help lists the commands and options)");
  return kFailed;
}

int dispatch(const Io& io, const std::function<int()>& command) {
  const int status = command();
  // Buffered output may fail only when it is flushed, for instance on a full disk. Without this
  // check a command would report success for output that was lost.
  if (!io.out.flush()) {
    io.say("standard output: cannot write");
    return kFailed;
  }
  return status;
}

}  // namespace

// "always" wins over every surrounding, NO_COLOR included. With "auto", an empty no_color does not
// forbid colour, but an empty term does.
bool wants_colour(std::string_view choice, const Surroundings& s) {
  if (choice == "always") return true;
  if (choice != "auto") return false;
  return s.terminal && s.no_color.empty() && !s.term.empty() && s.term != "dumb";
}

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Surroundings& s) {
  const Io io{out, err};
  CLI::App app{"", "xelo-img"};
  // Before the commands are added: each takes the formatter over.
  app.formatter_fn(
      [](const CLI::App* a, const std::string&, CLI::AppFormatMode) { return help_of(a); });
  app.set_version_flag("--version", kVersion);
  // Exactly one command, which is why the commands can share file and to below.
  app.require_subcommand(1, 1);
  std::string file, to, color = "auto";
  std::vector<std::string> files;
  int page = 0;
  bool json = false, as_set = false;

  auto* show = app.add_subcommand("show", "Print the pages as text, each with its fields");
  show->add_option("FILE", file, "The image file")->required();
  // The range keeps a user from giving 0, so 0 can stand for no --page at all.
  show->add_option("--page", page, "Only this page (1..10)")->check(CLI::Range(1, 10));
  show->add_option("--color", color, "Colours: auto (on a terminal), always or never")
      ->check(CLI::IsMember({"auto", "always", "never"}));

  auto* check = app.add_subcommand(
      "check", "Report what the designer would refuse, as FILE:RECORD: error|warning: text");
  check->add_option("FILE", files, "Image files")->required();
  check->add_flag("--json", json, "The findings as JSON");
  check->add_flag("--set", as_set, "The files are images 1, 2, .. of one set (256 fields in all)");

  auto* exp = app.add_subcommand("export", "Write the image as JSON (docs/xelo-img-json.md)");
  exp->add_option("FILE", file, "The image file")->required();
  exp->add_option("-o,--output", to, "The JSON file (default: standard output)");

  auto* imp = app.add_subcommand("import", "Write an image file from its JSON");
  imp->add_option("JSON", file, "The JSON file")->required();
  // Required here, unlike in export and html: image bytes go to standard output only when "-" is
  // given.
  imp->add_option("-o,--output", to, "The image file to write")->required();

  auto* html = app.add_subcommand("html", "Write one self-contained HTML page of the image");
  html->add_option("FILE", file, "The image file")->required();
  html->add_option("-o,--output", to, "The HTML file (default: standard output)");

  // Parsing only fills the variables; no file is opened until it has succeeded.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return parse_failure(app, e, argc, argv, io);
  }
  return dispatch(io, [&] {
    if (show->parsed()) return do_show(file, page, wants_colour(color, s), io);
    if (check->parsed()) return do_check(files, json, as_set, io);
    if (exp->parsed()) return do_export(file, to, io);
    if (imp->parsed()) return do_import(file, to, io);
    // No test needed: the parser demanded one command, and the other four were ruled out above.
    return do_html(file, to, io);
  });
}

}  // namespace xeloimg
