/*
 * Builds HTML, CSS and JavaScript as strings and keeps no state between calls. form_html draws a
 * page in two layers: grid writes the text rows as a backdrop, then field_html adds an output or
 * input for each field of that page, and form_css places these over the rows by id. A field's
 * index counts over the whole form, and that number ties together its input, help, error, CSS
 * rules, posted name and script lookups. The draft's values and errors are read with the same
 * index, so they must be as long as the form's field list.
 */
#include "web/page.h"

#include <array>

#include "core/text.h"
#include "records/fields.h"
#include "web/http_text.h"

namespace web {
namespace {

using records::Field;

// site_css repeats these sizes as literals: 20 rows of 20px make its 400px screen and 80 columns
// its 80ch width, so a change here needs the same change there.
constexpr int kRows = 20, kCols = 80;
constexpr int kCellHeight = 20;

// The sixteen colours of the text screen, as the VGA shows them.
constexpr std::array<const char*, 16> kRgb = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// The mask keeps the index within the 16 entries whatever comes in: 7 gives #aaaaaa, and 17 wraps
// round to 1, #0000aa.
std::string rgb(int colour) {
  return kRgb[static_cast<size_t>(colour & 15)];
}

std::string line_of(const WebForm& f, int page, int row) {
  const size_t i = static_cast<size_t>(kRows * (page - 1) + row - 1);
  return core::fit(i < f.image.lines.size() ? f.image.lines[i] : "", kCols);
}

// For CP437 text only, converted first and escaped last. Text that is UTF-8 already, such as
// label_of's result, goes through escape_html alone, or it would be converted twice.
std::string u(const std::string& cp437) {
  return escape_html(utf8_of(cp437));
}

std::string num(size_t i) {
  return std::to_string(i);
}

// The page's 20 rows, the cells under the fields blanked: the inputs
// stand there.
std::string grid(const WebForm& f, int page) {
  // Hidden from screen readers, which get the words beside a field from the label on its input or
  // output instead.
  std::string h = "<pre class=\"rows\" aria-hidden=\"true\">";
  for (int r = 1; r <= kRows; ++r) {
    // The blanking is done on the CP437 line, where a column is one byte. After u() a box
    // character takes several bytes, and column c would no longer be found at index c - 1.
    std::string line = line_of(f, page, r);
    // A field at column 78 of length 5 blanks columns 78 to 80; the bound at kCols keeps the write
    // inside the line.
    for (const Field& fd : f.fields)
      if (fd.page() == page && fd.row() == r)
        for (int c = fd.col; c < fd.col + fd.len && c <= kCols; ++c)
          line[static_cast<size_t>(c - 1)] = ' ';
    // A NUL has no place in HTML text, yet its column must stay filled or the rest of the row
    // would shift left.
    for (char& ch : line)
      if (ch == 0) ch = ' ';
    h += u(line) + (r < kRows ? "\n" : "");
  }
  return h + "</pre>\n";
}

// A field that is not typed becomes an output, which a browser does not post, so it gets no name,
// help or error. A typed one becomes an input followed by its help and error spans.
void field_html(std::string& h, const FormPage& p, size_t i) {
  const WebForm& f = p.form;
  const Field& fd = f.fields[i];
  const std::string& err = p.draft.errors[i];
  const std::string help = fd.help.empty() ? records::takes(fd) : fd.help;
  if (!fd.typed()) {
    h += "<output id=\"v" + num(i) + "\" class=\"fix\" aria-label=\"" +
         escape_html(label_of(f, i)) + "\">" + u(p.draft.values[i]) + "</output>";
    return;
  }
  // aria-describedby points at the two spans written below, and data-d holds the text that the
  // script copies to the description line when the input gets the focus.
  h += "<input type=\"text\" id=\"v" + num(i) + "\" name=\"v" + num(i) + "\" value=\"" +
       u(p.draft.values[i]) + "\" maxlength=\"" + std::to_string(fd.len) +
       "\" autocomplete=\"off\" spellcheck=\"false\" aria-label=\"" + escape_html(label_of(f, i)) +
       "\" aria-describedby=\"h" + num(i) + " e" + num(i) + "\" data-d=\"" +
       u(core::fit_mark(records::describe(fd), kCols)) + "\"" +
       (err.empty() ? "" : " aria-invalid=\"true\"") + ">";
  h += "<span id=\"h" + num(i) + "\" class=\"help\">" + u(help) + "</span>";
  // Written even without an error, because the script looks the span up by id to fill it after a
  // check.
  h += "<span id=\"e" + num(i) + "\" class=\"err\" role=\"alert\">" + u(err) + "</span>";
}

// The fields of the other pages ride along, so the post carries the record.
void hidden_fields(std::string& h, const FormPage& p) {
  for (size_t i = 0; i < p.form.fields.size(); ++i) {
    const Field& fd = p.form.fields[i];
    // The current page's inputs are in the form under the same names, so without this test their
    // values would be posted twice.
    if (!fd.typed() || fd.page() == p.draft.page) continue;
    h += "<input type=\"hidden\" name=\"v" + num(i) + "\" value=\"" + u(p.draft.values[i]) + "\">";
  }
}

// The field the description line tells of: the first refused, else the
// first of the page.
int described(const FormPage& p) {
  // Stays -1 when the page has no typed field, and form_html then shows a sentence instead. With
  // typed fields 3, 4 and 5 on the page and an error on 5, first becomes 3 but the loop runs on
  // and returns 5.
  int first = -1;
  for (size_t i = 0; i < p.form.fields.size(); ++i) {
    const Field& fd = p.form.fields[i];
    if (!fd.typed() || fd.page() != p.draft.page) continue;
    if (!p.draft.errors[i].empty()) return static_cast<int>(i);
    if (first < 0) first = static_cast<int>(i);
  }
  return first;
}

// Enter in a field submits through the first button: Next, or Check on the
// last page; never Store.
void buttons(std::string& h, const FormPage& p) {
  // A form of one page is on its last page at once: it shows Check and Store, and neither Next nor
  // Previous.
  const bool last = p.draft.page >= p.form.pages();
  h += "<div class=\"keys\">";
  h += last ? "<button type=\"submit\" name=\"do\" value=\"check\">Check</button>"
            : "<button type=\"submit\" name=\"do\" value=\"next\">Next</button>";
  if (p.draft.page > 1)
    h += "<button type=\"submit\" name=\"do\" value=\"previous\">Previous</button>";
  // Offered on each page, as hidden_fields posts the typed values of the other pages too.
  h += "<button type=\"submit\" name=\"do\" value=\"store\" class=\"store\">Store</button>";
  h += "</div>\n";
}

// The title is escaped here, but sheet goes in as it stands: callers must pass finished markup
// whose parts are escaped already.
std::string head(const std::string& title, const std::string& sheet) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" +
         escape_html(title) + "</title>\n<link rel=\"stylesheet\" href=\"/s/site.css\">\n" + sheet +
         "</head>\n";
}

}  // namespace

std::string label_of(const WebForm& f, size_t i) {
  const Field& fd = f.fields[i];
  // The label starts after the end of the fields to the left on the same line. With one at column
  // 10 of length 5, from becomes 15; for a field at column 25, n is 10 and the text is columns 15
  // to 24. Where two fields touch, n is 0 and the name is used.
  int from = 1;
  for (const Field& o : f.fields)
    if (o.line == fd.line && o.col < fd.col && o.col + o.len > from) from = o.col + o.len;
  const std::string line = line_of(f, fd.page(), fd.row());
  const int n = fd.col - from;
  std::string text = n > 0 ? core::trim(std::string_view(line).substr(static_cast<size_t>(from - 1),
                                                                      static_cast<size_t>(n)))
                           : "";
  // The words only: no frame of box characters, no colon after them.
  const auto word = [](char c) {
    // Only ASCII letters and digits count, and only the ends are stripped, so "- Date/time:" gives
    // "Date/time".
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  };
  while (!text.empty() && !word(text.front())) text.erase(0, 1);
  while (!text.empty() && !word(text.back())) text.pop_back();
  // The result is not escaped; field_html does that when it writes the attribute.
  return utf8_of(text.empty() ? fd.name : text);
}

std::string form_html(const FormPage& p) {
  const WebForm& f = p.form;
  const std::string title =
      f.name + ": page " + std::to_string(p.draft.page) + " of " + std::to_string(f.pages());
  std::string h = head(title, "<link rel=\"stylesheet\" href=\"/f/" + escape_html(f.name) +
                                  "/style.css\">\n<script src=\"/s/form.js\" defer></script>\n");
  h += "<body><main>\n<h1 class=\"who\">" + escape_html(title) + " &middot; clerk " +
       escape_html(p.clerk) + " &middot; <a href=\"/\">forms</a></h1>\n";
  // form_js finds the form by the class xelo and builds its check address from the action.
  // novalidate turns off the browser's own checks before a submit.
  h += "<form method=\"post\" action=\"/f/" + escape_html(f.name) +
       "\" class=\"xelo\" novalidate>\n";
  h += "<input type=\"hidden\" name=\"t\" value=\"" + escape_html(p.token) + "\">";
  // The action is the same for all pages of a form, so the page number has to travel in the post.
  h += "<input type=\"hidden\" name=\"p\" value=\"" + std::to_string(p.draft.page) + "\">\n";
  // The fields must stay inside the screen box, since their left and top positions are counted
  // from its corner.
  h += "<div class=\"screen\">\n" + grid(f, p.draft.page);
  for (size_t i = 0; i < f.fields.size(); ++i)
    if (f.fields[i].page() == p.draft.page) field_html(h, p, i);
  h += "\n</div>\n";
  hidden_fields(h, p);
  const int d = described(p);
  const std::string what =
      d >= 0 ? core::fit_mark(records::describe(f.fields[static_cast<size_t>(d)]), kCols)
             : "Page " + std::to_string(p.draft.page) + " has no field to type.";
  h += "<div class=\"line desc\" id=\"desc\">" + u(what) + "</div>\n";
  std::string page_of;
  if (f.pages() > 1)
    page_of = "Page " + std::to_string(p.draft.page) + " of " + std::to_string(f.pages());
  // The record gets 64 of the 80 columns, which leaves 16 for the page count: "Page 12 of 15"
  // takes 13.
  h += "<div class=\"line rec\"><span>" + u(core::fit_mark(p.record_line, 64)) + "</span><span>" +
       page_of + "</span></div>\n";
  buttons(h, p);
  // The script rewrites this line's text and toggles the same bad class, so the id and class must
  // stay in step with form_js.
  h += "<div class=\"line msg" + std::string(p.draft.message_error ? " bad" : "") +
       "\" id=\"msg\" role=\"status\">" + u(core::fit_mark(p.draft.message, 79)) + "</div>\n";
  h += "</form>\n</main></body></html>\n";
  return h;
}

std::string form_css(const WebForm& f, const core::Colours& c) {
  std::string s;
  s += ".screen,.line{color:" + rgb(c.text) + ";background:" + rgb(c.background) + "}\n";
  s += ".screen input{color:" + rgb(c.background) + ";background:" + rgb(c.text) + "}\n";
  s += ".screen .fix{color:" + rgb(c.highlight) + "}\n";
  s += ".screen input:focus{outline:2px solid " + rgb(c.highlight) + "}\n";
  // These must come after the .line rule: the selectors weigh the same, so the later one decides
  // the text colour.
  s += ".rec,.msg{color:" + rgb(c.prompt) + "}\n.msg.bad,.err{color:" + rgb(c.error) + "}\n";
  s += ".err{background:" + rgb(c.background) + "}\n";
  // Covers the fields of all pages. Two fields on different pages may share a place, but form_html
  // writes only one page's fields at a time.
  for (size_t i = 0; i < f.fields.size(); ++i) {
    const Field& fd = f.fields[i];
    const std::string top = std::to_string((fd.row() - 1) * kCellHeight) + "px";
    // Column 11, row 3, length 5 gives left 10ch, top 40px and width 5ch. The error then starts at
    // 16ch, one blank column after the field.
    s += "#v" + num(i) + "{left:" + std::to_string(fd.col - 1) + "ch;top:" + top +
         ";width:" + std::to_string(fd.len) + "ch}\n";
    s += "#e" + num(i) + "{left:" + std::to_string(fd.col - 1 + fd.len + 1) + "ch;top:" + top +
         "}\n";
  }
  return s;
}

// position:relative makes the screen the origin for the places form_css gives. The help is clipped
// to one pixel, out of sight but still in the page for screen readers, and an error span takes no
// room until it has text.
std::string site_css() {
  return "body{margin:16px;background:#fff;color:#000;font:14px sans-serif}\n"
         "h1{font-size:14px;font-weight:normal;margin:0 0 8px}\n"
         ".screen,.line{font:16px/20px 'DejaVu Sans Mono',monospace;width:80ch}\n"
         ".screen{position:relative;height:400px}\n"
         ".rows{margin:0;font:inherit;white-space:pre}\n"
         ".screen input,.screen .fix{position:absolute;box-sizing:border-box;height:20px;"
         "margin:0;padding:0;border:0;font:inherit;white-space:pre}\n"
         ".err{position:absolute;white-space:pre;z-index:1}\n.err:empty{display:none}\n"
         ".help{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0)}\n"
         ".line{height:20px;white-space:pre;overflow:hidden}\n"
         ".rec{display:flex;justify-content:space-between}\n"
         ".keys{margin:6px 0;display:flex;gap:8px}\n.keys .store{margin-left:24px}\n"
         ".login label{display:block;margin:6px 0}\n.notice{color:#a00}\n";
}

// On blur the script posts the whole form plus i, the field's index cut from its id (v12 gives
// 12), to the form's address with /check added. The JSON answer holds value and message; the value
// is written back only if the cursor has not returned to the field, so typing is not overwritten.
// A failed request changes nothing on the page.
std::string form_js() {
  // Each field is checked by the server as the cursor leaves it, so the
  // rules are never written twice; the page works without this.
  return R"JS('use strict';
document.addEventListener('DOMContentLoaded', function () {
  var form = document.querySelector('form.xelo');
  if (!form) return;
  var desc = document.getElementById('desc'), msg = document.getElementById('msg');
  function say(text, bad) {
    msg.textContent = text;
    msg.classList.toggle('bad', bad);
  }
  form.querySelectorAll('.screen input').forEach(function (input) {
    input.addEventListener('focus', function () { desc.textContent = input.dataset.d; });
    input.addEventListener('change', function () { input.dataset.changed = '1'; });
    input.addEventListener('blur', function () {
      var i = input.id.substring(1);
      var body = new URLSearchParams(new FormData(form));
      body.set('i', i);
      fetch(form.getAttribute('action') + '/check', {
        method: 'POST', credentials: 'same-origin', body: body,
        headers: {'Content-Type': 'application/x-www-form-urlencoded'}
      }).then(function (r) { return r.ok ? r.json() : null; }).then(function (a) {
        if (!a) return;
        var err = document.getElementById('e' + i);
        if (a.value !== input.value && document.activeElement !== input) input.value = a.value;
        err.textContent = a.message;
        if (a.message) input.setAttribute('aria-invalid', 'true');
        else input.removeAttribute('aria-invalid');
        say(a.message, a.message !== '');
      }).catch(function () {});
    });
  });
});
)JS";
}

std::string login_html(const std::string& message) {
  std::string h = head("Log in", "");
  h += "<body><main class=\"login\">\n<h1>Log in to fill in the forms</h1>\n";
  if (!message.empty())
    h += "<p class=\"notice\" role=\"alert\">" + escape_html(message) + "</p>\n";
  h += "<form method=\"post\" action=\"/login\">\n"
       "<label>Name <input type=\"text\" name=\"name\" autocomplete=\"username\" "
       "maxlength=\"32\" required></label>\n"
       "<label>Password <input type=\"password\" name=\"password\" "
       "autocomplete=\"current-password\" maxlength=\"1024\" required></label>\n"
       "<button type=\"submit\">Log in</button>\n</form>\n</main></body></html>\n";
  return h;
}

std::string index_html(const std::vector<std::string>& forms, const std::string& clerk,
                       const std::string& token) {
  std::string h = head("Forms", "");
  h += "<body><main>\n<h1>Forms &middot; clerk " + escape_html(clerk) + "</h1>\n<ul>\n";
  for (const std::string& n : forms)
    h += "<li><a href=\"/f/" + escape_html(n) + "\">" + escape_html(n) + "</a></li>\n";
  // Logging out is a POST that carries the token, as the form's own post does; a plain link would
  // send a GET without it.
  h +=
      "</ul>\n<form method=\"post\" action=\"/logout\"><input type=\"hidden\" name=\"t\" value=\"" +
      escape_html(token) +
      "\"><button type=\"submit\">Log out</button></form>\n</main></body></html>\n";
  return h;
}

// Both texts are escaped here, so callers pass plain text and not markup.
std::string notice_html(const std::string& title, const std::string& words) {
  return head(title, "") + "<body><main>\n<h1>" + escape_html(title) + "</h1>\n<p>" +
         escape_html(words) + "</p>\n<p><a href=\"/\">Forms</a></p>\n</main></body></html>\n";
}

}  // namespace web
