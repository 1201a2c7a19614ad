// The answer script of the autoloader stand-in: rules that say, for each
// message code, how the simulated control program answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rq30 {

enum class Action {
  answer,  // send an answer (code from the rule, or the received one)
  close,   // close without answering
  reset,   // close with a TCP reset
  silent,  // never answer; keep the connection until the peer closes it
  refuse,  // close without answering, then refuse connections for a while
};

struct Rule {
  std::optional<int32_t> code;  // message code matched; none: every code
  Action action = Action::answer;
  std::optional<int32_t> answer_code;  // none: the received code (echo)
  std::optional<int32_t> value, count;
  std::optional<uint32_t> bytes;     // length of the answer actually sent
  uint64_t delay_ms = 0;             // platform milliseconds before answering
  std::optional<uint64_t> refuse_ms; // refuse: none means for ever
  std::optional<uint64_t> times;     // none: never used up
  int line = 0;
};

// Largest answer length a rule may ask for.
inline constexpr uint32_t kMaxAnswerBytes = 65536;

class Script {
 public:
  // Parses the script text; false with "line N: why" in *error.
  bool parse(std::string_view text, std::string* error);
  // The rule for a message code, used up by one when it has a count; with
  // no rule left, the received message goes back unchanged.
  Rule take(int32_t code);
  const std::vector<Rule>& rules() const { return rules_; }

 private:
  std::vector<Rule> rules_;
};

}  // namespace rq30
