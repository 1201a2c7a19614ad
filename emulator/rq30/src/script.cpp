/*
 * Reads answer rules, one per line, and picks the rule for each message code. parse() splits the
 * text into words and parse_rule() fills one Rule from them through the number parsers; a reason
 * for failure travels back up and gets its line number in parse(). The rule list is the only
 * state: parse() replaces it and take() uses up its counts, so the same code can get different
 * rules over time.
 */
#include "script.h"

#include <charconv>
#include <sstream>

namespace rq30 {
namespace {

// Decimal or 0x hexadecimal, optionally negative, within [lo, hi].
bool parse_number(std::string_view text, int64_t lo, int64_t hi, int64_t* out) {
  bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int base = 10;
  // A bare "0x" is too short for this branch and is refused below as a decimal with a letter in
  // it.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  uint64_t magnitude = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // The whole text must be used up. A second minus sign fails too, since from_chars takes none for
  // an unsigned type. The cap of 2^40 lies above the limits used in this file and keeps the signed
  // casts from overflowing.
  if (ec != std::errc() || end != text.data() + text.size() || magnitude > (uint64_t{1} << 40)) return false;
  int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A 32-bit field: signed, or written as its unsigned bit pattern.
bool parse_field(std::string_view text, int32_t* out) {
  int64_t v = 0;
  // Both ways of writing a field meet in the same bits: -1 and 0xFFFFFFFF each give -1.
  if (!parse_number(text, INT32_MIN, UINT32_MAX, &v)) return false;
  *out = static_cast<int32_t>(static_cast<uint32_t>(v));
  return true;
}

bool parse_count(std::string_view text, uint64_t max, uint64_t* out) {
  int64_t v = 0;
  if (!parse_number(text, 0, static_cast<int64_t>(max), &v)) return false;
  *out = static_cast<uint64_t>(v);
  return true;
}

constexpr uint64_t kMaxMs = 100ull * 24 * 3600 * 1000;

bool parse_rule(const std::vector<std::string>& words, Rule* rule, std::string* why) {
  // The comma operator stores the reason and then returns false; the other failures here use the
  // same form.
  if (words.size() < 2) return *why = "a rule is: CODE|* ACTION [options]", false;
  if (words[0] != "*") {
    int32_t code = 0;
    if (!parse_field(words[0], &code)) return *why = "bad message code '" + words[0] + "'", false;
    rule->code = code;
  }
  size_t next = 2;
  const std::string& action = words[1];
  // The action is not set here, so a fresh Rule must already be an answer, or the options below
  // would be refused.
  if (action == "answer") {
    // A third word without '=' is the code; with one it is the first option, and next stays at 2.
    if (words.size() > 2 && words[2].find('=') == std::string::npos) {
      int32_t code = 0;
      if (!parse_field(words[2], &code)) return *why = "bad answer code '" + words[2] + "'", false;
      rule->answer_code = code;
      next = 3;
    }
  } else if (action == "echo") {
    rule->action = Action::answer;
  } else if (action == "close") {
    rule->action = Action::close;
  } else if (action == "reset") {
    rule->action = Action::reset;
  } else if (action == "silent") {
    rule->action = Action::silent;
  } else if (action == "refuse") {
    rule->action = Action::refuse;
    if (words.size() > 2 && words[2].find('=') == std::string::npos) {
      uint64_t ms = 0;
      if (!parse_count(words[2], kMaxMs, &ms)) return *why = "bad refusal time '" + words[2] + "'", false;
      rule->refuse_ms = ms;
      next = 3;
    }
  } else {
    return *why = "unknown action '" + action + "'", false;
  }
  // Options other than times make sense only for a rule that answers, so "close delay=5" is an
  // error.
  bool answers = rule->action == Action::answer;
  for (size_t i = next; i < words.size(); ++i) {
    const std::string& w = words[i];
    size_t eq = w.find('=');
    if (eq == std::string::npos) return *why = "option '" + w + "' is not NAME=VALUE", false;
    std::string name = w.substr(0, eq), text = w.substr(eq + 1);
    uint64_t n = 0;
    int32_t field = 0;
    bool ok = true;
    if (name == "times") {
      // Zero is refused because take() reads a count of 0 as a rule already used up.
      ok = parse_count(text, UINT32_MAX, &n) && n > 0;
      rule->times = n;
    } else if (!answers) {
      return *why = "option '" + name + "' needs an answer", false;
    } else if (name == "value" || name == "count") {
      // Stored before ok is checked; parse() discards the rule if the value was bad.
      ok = parse_field(text, &field);
      (name == "value" ? rule->value : rule->count) = field;
    } else if (name == "bytes") {
      ok = parse_count(text, kMaxAnswerBytes, &n);
      rule->bytes = static_cast<uint32_t>(n);
    } else if (name == "delay") {
      ok = parse_count(text, kMaxMs, &n);
      rule->delay_ms = n;
    } else {
      return *why = "unknown option '" + name + "'", false;
    }
    if (!ok) return *why = "bad value in '" + w + "'", false;
  }
  return true;
}

}  // namespace

// All or nothing: the earlier rules go first, and one bad line leaves the list empty. Text without
// rules is valid. error may be null.
bool Script::parse(std::string_view text, std::string* error) {
  rules_.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // A '#' starts a comment anywhere, even inside a word. Lines left blank are skipped but still
    // counted, so reported numbers match the file.
    if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words_in(line);
    std::vector<std::string> words;
    for (std::string w; words_in >> w;) words.push_back(w);
    if (words.empty()) continue;
    Rule rule;
    rule.line = number;
    std::string why;
    if (!parse_rule(words, &rule, &why)) {
      if (error) *error = "line " + std::to_string(number) + ": " + why;
      rules_.clear();
      return false;
    }
    rules_.push_back(rule);
  }
  return true;
}

// The first fitting rule in file order wins, so a "*" rule hides the ones after it until its count
// is spent. With "7 close times=1" before "* echo", the first message 7 gets close and the next
// gets echo. A rule without times never runs out.
Rule Script::take(int32_t code) {
  for (Rule& rule : rules_) {
    if (rule.code && *rule.code != code) continue;
    if (rule.times && *rule.times == 0) continue;
    if (rule.times) --*rule.times;
    // A copy, taken after the count went down, so its times holds the uses left.
    return rule;
  }
  return Rule{};
}

}  // namespace rq30
