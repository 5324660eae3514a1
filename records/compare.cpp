/*
 * Matches the records of two sheets and counts where their typed fields disagree. compare_sheets
 * indexes each side by key, compares the records whose key stands exactly once on both sides, then
 * lists lone and doubled keys from the same two indexes. comparison_text turns the result into
 * tables and lines. The indexes hold pointers into the caller's rows, so those vectors must stay
 * unchanged while the comparison runs.
 */
#include "records/compare.h"

#include <map>

namespace records {
namespace {

struct Keyed {
  std::map<std::string, std::vector<const SheetRow*>> by_key;
  std::vector<std::string> order;  // keys as first met
};

// The key of a record: its key field's value key (so 0050 and 50 of a
// number field are one), or its row.
std::string key_of(const std::vector<Field>& fields, std::optional<size_t> key, const SheetRow& r,
                   std::string& shown) {
  // The prefixes keep the two sorts of id apart: a value key of 7 becomes k7 and row 7 becomes r7,
  // so a record without a key cannot match one whose key happens to be its row number.
  if (key && !r.cells[*key].empty()) {
    const Field& f = fields[*key];
    shown = r.cells[*key];
    // A key cell that is no value of its kind still names its record, by its text as stored.
    return "k" + value_key(f.kind, shown, f.years).value_or(shown);
  }
  shown = "row " + std::to_string(r.row);
  return "r" + std::to_string(r.row);
}

Keyed index(const std::vector<Field>& fields, std::optional<size_t> key,
            const std::vector<SheetRow>& rows, std::map<std::string, std::string>& shown) {
  Keyed k;
  for (const SheetRow& r : rows) {
    if (!holds_record(r)) continue;
    std::string words;
    const std::string id = key_of(fields, key, r, words);
    auto& held = k.by_key[id];
    // An id enters order on its first row only, which keeps the reports in sheet order although
    // the map sorts its keys.
    if (held.empty()) k.order.push_back(id);
    held.push_back(&r);
    // emplace keeps the first wording. Both sheets share this map and the first is indexed first,
    // so a number key held as 0050 there and 50 in the second is shown as 0050.
    shown.emplace(id, words);
  }
  return k;
}

std::vector<int> rows_of(const std::vector<const SheetRow*>& held) {
  std::vector<int> out;
  for (const SheetRow* r : held) out.push_back(r->row);
  return out;
}

void compare_record(const std::vector<Field>& fields, const std::string& key, const SheetRow& a,
                    const SheetRow& b, Comparison& c) {
  ++c.figures.records;
  // i counts all fields, n only the typed ones, as per_field does. With fields typed, untyped,
  // typed, the third has i = 2 and n = 1.
  for (size_t i = 0, n = 0; i < fields.size(); ++i) {
    if (!fields[i].typed()) continue;
    ++c.figures.fields;
    if (!same_value(fields[i], a.cells[i], b.cells[i])) {
      c.differences.push_back({key, a.row, b.row, fields[i].name, a.cells[i], b.cells[i]});
      ++c.figures.differences;
      ++c.figures.per_field[n].second;
    }
    ++n;
  }
}

// The lone and doubled records of one side.
void lone(const Keyed& mine, const Keyed& other, const std::map<std::string, std::string>& shown,
          std::vector<LoneRecord>& only, std::vector<LoneRecord>& twice) {
  for (const std::string& id : mine.order) {
    const auto& held = mine.by_key.at(id);
    // The two tests are independent: a key in rows 3 and 8 of one sheet and absent from the other
    // is reported both as doubled and as lone.
    if (held.size() > 1) twice.push_back({shown.at(id), rows_of(held)});
    if (!other.by_key.count(id)) only.push_back({shown.at(id), rows_of(held)});
  }
}

// One row gives "row 4", two give "rows 4, 9".
std::string rows_words(const std::vector<int>& rows) {
  std::string out = rows.size() == 1 ? "row " : "rows ";
  for (size_t i = 0; i < rows.size(); ++i) out += (i ? ", " : "") + std::to_string(rows[i]);
  return out;
}

}  // namespace

std::optional<size_t> key_field(const std::vector<Field>& fields) {
  // The first unique field wins; later unique fields are compared like the rest.
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].check == CheckKind::kUnique) return i;
  return std::nullopt;
}

bool same_value(const Field& f, const std::string& a, const std::string& b) {
  if (a == b) return true;
  const auto ka = value_key(f.kind, a, f.years);
  const auto kb = value_key(f.kind, b, f.years);
  // Keys decide only when both cells have one. If either is no value of the kind, the trimmed
  // texts are compared instead.
  if (ka && kb) return *ka == *kb;
  // Blanks at either end are no part of a typed value.
  return value_key(ValueKind::kText, a) == value_key(ValueKind::kText, b);
}

Comparison compare_sheets(const std::vector<Field>& fields, const std::vector<SheetRow>& first,
                          const std::vector<SheetRow>& second) {
  Comparison c;
  const std::optional<size_t> key = key_field(fields);
  c.keyed = key.has_value();
  // One entry for each typed field, in field order, has to be there before compare_record counts
  // into it by position.
  for (const Field& f : fields)
    if (f.typed()) c.figures.per_field.push_back({f.name, 0});
  std::map<std::string, std::string> shown;
  const Keyed a = index(fields, key, first, shown);
  const Keyed b = index(fields, key, second, shown);
  for (const std::string& id : a.order) {
    const auto& ha = a.by_key.at(id);
    const auto found = b.by_key.find(id);
    // A key doubled on either side is skipped, since nothing tells which of its rows belongs to
    // which.
    if (ha.size() != 1 || found == b.by_key.end() || found->second.size() != 1) continue;
    compare_record(fields, shown.at(id), *ha[0], *found->second[0], c);
  }
  // lone looks up the wording of each id in shown, so it can run only after both sides are
  // indexed.
  lone(a, b, shown, c.only1, c.twice1);
  lone(b, a, shown, c.only2, c.twice2);
  return c;
}

std::string comparison_text(const Comparison& c, const std::string& name1,
                            const std::string& name2) {
  std::string out;
  if (!c.differences.empty()) {
    TextTable t{{c.keyed ? "key" : "record", "rows", "field", name1, name2}, {}};
    for (const Difference& d : c.differences)
      t.rows.push_back({d.key, std::to_string(d.row1) + "/" + std::to_string(d.row2), d.field,
                        d.value1, d.value2});
    out += plain_table(t) + "\n";
  }
  const auto lines = [&out](const std::vector<LoneRecord>& list, const std::string& words) {
    for (const LoneRecord& r : list)
      out += words + ": " + r.key + " (" + rows_words(r.rows) + ")\n";
  };
  lines(c.only1, "only in " + name1);
  lines(c.only2, "only in " + name2);
  lines(c.twice1, "held more than once in " + name1);
  lines(c.twice2, "held more than once in " + name2);
  if (!c.only1.empty() || !c.only2.empty() || !c.twice1.empty() || !c.twice2.empty()) out += "\n";
  // The first figure counts compared pairs, so a key that both sheets hold but one holds twice is
  // not in it.
  const std::vector<std::pair<std::string, long>> lead{
      {"records in both", c.figures.records},
      {"only in " + name1, static_cast<long>(c.only1.size())},
      {"only in " + name2, static_cast<long>(c.only2.size())}};
  out += plain_table(figures_table(c.figures, lead, false));
  return out;
}

}  // namespace records
