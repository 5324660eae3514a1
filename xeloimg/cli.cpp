#include "xeloimg/cli.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "dos/host_files.h"
#include "xeloimg/check.h"
#include "xeloimg/image.h"
#include "xeloimg/json.h"
#include "xeloimg/render.h"

namespace xeloimg {
namespace {

constexpr const char* kVersion = "xelo-img 1.0";
constexpr int kClean = 0, kErrors = 1, kFailed = 2;
// Far above any image file (ten pages and 256 fields are some 250 KB).
constexpr size_t kMaxImageBytes = size_t{4} << 20;
constexpr size_t kMaxJsonBytes = size_t{16} << 20;

struct Io {
  std::ostream& out;
  std::ostream& err;
  void fail(const std::string& file, const std::string& why) const {
    err << "xelo-img: " << file << ": " << why << "\n";
  }
};

// A file's bytes and what the reader made of them, or why there is none.
struct Opened {
  std::string bytes;
  Loaded loaded;
  std::string why;  // "" when the file could be read
};

Opened open_image(const std::string& file, SetReader& reader, int image_number) {
  Opened o;
  o.why = dos::read_host_file(file, o.bytes, kMaxImageBytes);
  if (o.why.empty() && !looks_like_image(o.bytes))
    o.why = o.bytes.empty() ? "an empty file, not an image file" : "not an image file";
  if (o.why.empty()) o.loaded = reader.read(o.bytes, image_number);
  return o;
}

// The image of a file for show, export and html; a message when the file
// cannot be read or the reader refuses it.
std::optional<Image> image_of(const std::string& file, const Io& io, std::string* bytes = nullptr) {
  SetReader reader;
  Opened o = open_image(file, reader, 1);
  if (!o.why.empty()) {
    io.fail(file, o.why);
    return std::nullopt;
  }
  if (!o.loaded.read) {
    for (const auto& f : check_image(o.bytes, o.loaded))
      if (f.error) io.err << "xelo-img: " << finding_line(file, f) << "\n";
    return std::nullopt;
  }
  if (bytes) *bytes = std::move(o.bytes);
  return std::move(o.loaded.image);
}

// Writes text to the named file, or to standard output for "" or "-".
bool emit(const std::string& to, const std::string& text, const Io& io) {
  if (to.empty() || to == "-") {
    io.out << text;
    return static_cast<bool>(io.out);
  }
  const std::string why = dos::write_host_file(to, text);
  if (!why.empty()) io.fail(to, "cannot write: " + why);
  return why.empty();
}

int do_show(const std::string& file, int page, const std::string& color, bool colour_ok,
            const Io& io) {
  const auto img = image_of(file, io);
  if (!img) return kFailed;
  if (page > img->pages) {
    io.fail(file, "no page " + std::to_string(page) + ": the image has " +
                      std::to_string(img->pages) + " page(s)");
    return kFailed;
  }
  const bool colour = color == "always" || (color == "auto" && colour_ok);
  if (img->pages == 0) io.out << file << ": no pages\n";
  for (int p = 1; p <= img->pages; ++p) {
    if (page && p != page) continue;
    if (p > 1 && !page) io.out << "\n";
    io.out << show_page(*img, p, colour);
  }
  return kClean;
}

nlohmann::ordered_json findings_json(const std::string& file, const Opened& o,
                                     const std::vector<Finding>& fs) {
  nlohmann::ordered_json j{{"file", file}, {"readable", o.why.empty()}};
  if (!o.why.empty()) j["reason"] = o.why;
  auto list = nlohmann::ordered_json::array();
  for (const auto& f : fs)
    list.push_back(
        {{"record", f.record}, {"severity", f.error ? "error" : "warning"}, {"text", f.text}});
  j["findings"] = list;
  return j;
}

int do_check(const std::vector<std::string>& files, bool json, bool as_set, const Io& io) {
  int status = kClean;
  auto all = nlohmann::ordered_json::array();
  SetReader set_reader;
  for (size_t i = 0; i < files.size(); ++i) {
    SetReader lone;
    const int number = as_set ? static_cast<int>(i) + 1 : 1;
    const Opened o = open_image(files[i], as_set ? set_reader : lone, number);
    std::vector<Finding> fs;
    if (!o.why.empty()) {
      io.fail(files[i], o.why);
      status = kFailed;
    } else {
      fs = check_image(o.bytes, o.loaded);
      for (const auto& f : fs) {
        if (f.error && status == kClean) status = kErrors;
        if (!json) io.out << finding_line(files[i], f) << "\n";
      }
    }
    if (json) all.push_back(findings_json(files[i], o, fs));
  }
  if (json) io.out << all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return status;
}

// The first record that an import would write otherwise than the file has it.
int first_changed_record(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return record_at(a, i);
}

int do_export(const std::string& file, const std::string& to, const Io& io) {
  std::string bytes;
  const auto img = image_of(file, io, &bytes);
  if (!img) return kFailed;
  if (file_bytes(*img) != bytes)
    io.err << "xelo-img: " << file << ":" << first_changed_record(bytes, file_bytes(*img))
           << ": warning: not as the designer writes it; an import writes the designer's form\n";
  return emit(to, to_json(*img), io) ? kClean : kFailed;
}

int do_import(const std::string& file, const std::string& to, const Io& io) {
  std::string text;
  if (const std::string why = dos::read_host_file(file, text, kMaxJsonBytes); !why.empty()) {
    io.fail(file, why);
    return kFailed;
  }
  Image img;
  if (const std::string why = from_json(text, img); !why.empty()) {
    io.fail(file, why + "; nothing written");
    return kFailed;
  }
  const std::string bytes = file_bytes(img);
  if (!load(bytes).read) {
    io.fail(file, "the designer could not read the image it gives; nothing written");
    return kFailed;
  }
  return emit(to, bytes, io) ? kClean : kFailed;
}

int do_html(const std::string& file, const std::string& to, const Io& io) {
  const auto img = image_of(file, io);
  if (!img) return kFailed;
  const size_t slash = file.find_last_of('/');
  return emit(to, html_page(*img, slash == std::string::npos ? file : file.substr(slash + 1)), io)
             ? kClean
             : kFailed;
}

}  // namespace

int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool colour_ok) {
  const Io io{out, err};
  CLI::App app{
      "Look at, check and convert the designer's image files (.IMG).\n"
      "Exit status: 0 done, 1 check found errors, 2 a file could not be read,\n"
      "was refused or could not be written, or the command line was wrong.",
      "xelo-img"};
  app.set_version_flag("--version", kVersion);
  app.require_subcommand(1, 1);
  std::string file, to, color = "auto";
  std::vector<std::string> files;
  int page = 0;
  bool json = false, as_set = false;

  auto* show = app.add_subcommand("show", "Print the pages as text, each with its fields");
  show->add_option("FILE", file, "The image file")->required();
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
  imp->add_option("-o,--output", to, "The image file to write")->required();

  auto* html = app.add_subcommand("html", "Write one self-contained HTML page of the image");
  html->add_option("FILE", file, "The image file")->required();
  html->add_option("-o,--output", to, "The HTML file (default: standard output)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? kClean : kFailed;
  }
  if (show->parsed()) return do_show(file, page, color, colour_ok, io);
  if (check->parsed()) return do_check(files, json, as_set, io);
  if (exp->parsed()) return do_export(file, to, io);
  if (imp->parsed()) return do_import(file, to, io);
  return do_html(file, to, io);
}

}  // namespace xeloimg
