// The pages the server sends: a form's page drawn as the designer drew it
// (80 columns of a monospaced font, the image's characters as Unicode, an
// input of each field's width at its place), its stylesheet with the
// places and the colours, the login page, the index and the script. Every
// text from the image, the sheet or the clerk is escaped.
#pragma once

#include <string>
#include <vector>

#include "core/handover.h"
#include "web/form.h"

namespace web {

struct FormPage {
  const WebForm& form;
  const Draft& draft;
  std::string token;  // the session's, carried by the post
  std::string clerk;
  std::string record_line;
};

std::string form_html(const FormPage& p);
// The places of every field of the image and the designer's colours.
std::string form_css(const WebForm& f, const core::Colours& c);
std::string site_css();
std::string form_js();
std::string login_html(const std::string& message);
std::string index_html(const std::vector<std::string>& forms, const std::string& clerk,
                       const std::string& token);
// A page that only says something ("Not found"), for the refusals.
std::string notice_html(const std::string& title, const std::string& words);

// The text left of field i on its row, for screen readers; the field's
// name when there is none.
std::string label_of(const WebForm& f, size_t i);

}  // namespace web
