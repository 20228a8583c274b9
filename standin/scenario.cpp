/*
 * Turns the text of a scenario into a Scenario and answers the questions put to it later.
 * parseScenario cuts the text into lines and gives each to a fresh LineParser, whose line method
 * picks a branch by the first word and writes into the shared Scenario. The first bad line ends
 * the parse with its number and message. Afterwards outcomeOf, ruleFor and refusalOf only read:
 * they keep no counters, so the caller must number the attempts itself, starting at 1.
 */
#include "standin/scenario.h"

#include "standin/scenario_words.h"

namespace standin {

// Compares byte for byte, so letter case and a trailing slash count. A prefix with empty text
// matches every address.
bool AddressPattern::matches(std::string_view address) const {
    return prefix ? address.starts_with(text) : address == text;
}

// With times 2, attempts 1 and 2 get the set outcome and attempt 3 succeeds. With times 0 the
// outcome never wears off, and pending is never limited, whatever times holds.
Hop::Outcome Hop::outcomeOf(int number) const {
    bool limited = outcome == Outcome::refuse || outcome == Outcome::fail || outcome == Outcome::null;
    return limited && times > 0 && number > times ? Outcome::succeed : outcome;
}

WebRule Scenario::ruleFor(std::string_view address) const {
    // Order in the file is priority: a narrow pattern must stand before a wider one that also
    // covers its addresses, or it is never reached. These rules also come before the built-in ones
    // below, which is how a scenario can name the blank page.
    for (const WebRule& rule : web) {
        if (rule.pattern.matches(address))
            return rule;
    }
    // The loading document and the blank page never touch the network.
    if (address == "about:blank" || address.starts_with("data:"))
        return WebRule{};
    // The fallback is returned without looking at its pattern.
    return fallback;
}

// Only the first entry for a method counts, even once it is used up: after "refuse ... 2", call 3
// gets 0, and a second entry for the same method is never consulted.
int32_t Scenario::refusalOf(std::string_view method, int number) const {
    for (const CallRefusal& refusal : refusals) {
        if (refusal.method == method)
            return refusal.times == 0 || number <= refusal.times ? refusal.result : 0;
    }
    return 0;
}

namespace {

// The calls a scenario can refuse: those whose failure the program must notice.
constexpr std::string_view refusableCalls[] = {"Navigate",
                                               "NavigateToString",
                                               "add_NavigationStarting",
                                               "add_NavigationCompleted",
                                               "add_NewWindowRequested",
                                               "add_ProcessFailed",
                                               "add_AcceleratorKeyPressed",
                                               "add_MoveFocusRequested"};

// Shared by both places in action that reject a line for its shape; a bad value inside a
// well-formed line gets a message of its own.
constexpr const char* expectedAction =
    "expected: on <page> after <ms> click|script|popup <address> | press <address> [server <ms>] | "
    "key <kind> <vk> | process-failed <kind> | process-failed unreadable | desktop <change> | report";

// COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED: what Windows reports for a navigation that became a
// download.
constexpr int32_t connectionAborted = 9;

// Only a star at the very end is special and it is dropped from the text; elsewhere it is an
// ordinary character. A lone "*" becomes an empty prefix, which matches everything.
AddressPattern parsePattern(std::string_view text) {
    if (text.ends_with('*'))
        return {std::string(text.substr(0, text.size() - 1)), true};
    return {std::string(text), false};
}

// Holds one line while it is parsed. Each parsing method returns true when the line was accepted,
// or false after fail has set error; the target may then be partly filled. The words are views
// into the text given to parseScenario, so whatever outlives the parse has to be copied into a
// std::string.
struct LineParser {
    std::vector<std::string_view> words;
    std::string error;

    // The result is always false, so that callers can write "return fail(...)" or put it after
    // "||" as the last resort of a condition.
    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // The optional count after a hop's outcome, at words[at].
    bool hopTimes(Hop& hop, size_t at) {
        // With no count the field is left alone; callers pass a freshly reset Hop, so it stays 0,
        // meaning every attempt.
        if (words.size() == at)
            return true;
        int64_t times = 0;
        // A written 0 is refused because 0 already stands for "no limit". The upper bound keeps
        // the cast to int exact.
        if (!parseNumber(words[at], times) || times < 1 || times > INT32_MAX)
            return fail("not a count of attempts: " + std::string(words[at]));
        hop.times = static_cast<int>(times);
        return true;
    }

    // Milliseconds, up to ten minutes.
    bool delay(std::string_view word, uint32_t& ms) {
        int64_t value = 0;
        if (!parseNumber(word, value) || value < 0 || value > 600000)
            return fail("not a delay: " + std::string(word));
        ms = static_cast<uint32_t>(value);
        return true;
    }

    bool hop(Hop& hop, bool refusable) {
        // Starting from defaults makes a second line for the same hop replace the first
        // completely, with no result or count left over from it.
        hop = {};
        if (words.size() == 2 && words[1] == "ok")
            return true;
        if (words.size() == 2 && words[1] == "pending") {
            hop.outcome = Hop::Outcome::pending;
            return true;
        }
        if ((words.size() == 2 || words.size() == 3) && words[1] == "null") {
            hop.outcome = Hop::Outcome::null;
            return hopTimes(hop, 2);
        }
        if ((words.size() == 3 || words.size() == 4) &&
            (words[1] == "fail" || (refusable && words[1] == "refuse"))) {
            hop.outcome = words[1] == "fail" ? Hop::Outcome::fail : Hop::Outcome::refuse;
            if (!parseResult(words[2], hop.result))
                return fail("not an HRESULT: " + std::string(words[2]));
            return hopTimes(hop, 3);
        }
        return fail("expected: " + std::string(words[0]) +
                    " ok | pending | null [<times>] | fail <hresult> [<times>] | refuse <hresult> [<times>]");
    }

    bool callRefusal(CallRefusal& refusal) {
        if ((words.size() != 4 && words.size() != 5) || words[2] != "refuse")
            return fail("expected: call <method> refuse <hresult> [<times>]");
        // The name must match the list exactly, so a misspelt method is reported here instead of
        // becoming a refusal that no call ever meets.
        bool known = false;
        for (std::string_view name : refusableCalls)
            known = known || words[1] == name;
        if (!known)
            return fail("not a call that can be refused: " + std::string(words[1]));
        refusal.method = words[1];
        // A failure HRESULT is negative as a signed number. Zero in particular must not pass,
        // because refusalOf returns 0 for a call that goes through.
        if (!parseResult(words[3], refusal.result) || refusal.result >= 0)
            return fail("not a failure HRESULT: " + std::string(words[3]));
        // A scratch Hop, used only so that hopTimes can read the count; without one it stays 0 and
        // the method is refused every time.
        Hop counted;
        if (!hopTimes(counted, 4))
            return false;
        refusal.times = counted.times;
        return true;
    }

    // The outcome word is at index `at`: 2 after "web <address>", 1 after "default". Each branch
    // demands the exact number of words, so a missing or surplus word ends in the usage message
    // and no index runs past the end.
    bool webOutcome(WebRule& rule, size_t at) {
        if (words.size() == at + 1 && words[at] == "load") {
            rule.outcome = WebRule::Outcome::load;
        } else if (words.size() == at + 1 && words[at] == "pending") {
            rule.outcome = WebRule::Outcome::pending;
        } else if (words.size() == at + 1 && words[at] == "download") {
            rule.outcome = WebRule::Outcome::download;
            // The line carries no status for a download, so the fixed one is filled in here.
            rule.status = connectionAborted;
        } else if (words.size() == at + 2 && words[at] == "redirect") {
            rule.outcome = WebRule::Outcome::redirect;
            rule.target = words[at + 1];
        } else if (words.size() == at + 2 && words[at] == "http") {
            // An HTTP answer, even 404, is a load that differs from a plain one only in
            // httpStatus, which otherwise keeps its default of 200.
            rule.outcome = WebRule::Outcome::load;
            if (!parseResult(words[at + 1], rule.httpStatus) || rule.httpStatus < 100 ||
                rule.httpStatus > 599)
                return fail("not an HTTP status: " + std::string(words[at + 1]));
        } else if (words.size() == at + 2 && words[at] == "fail") {
            rule.outcome = WebRule::Outcome::fail;
            if (!parseResult(words[at + 1], rule.status))
                return fail("not a status: " + std::string(words[at + 1]));
        } else {
            return fail(
                "expected: load | pending | download | http <code> | redirect <address> | fail <status>");
        }
        return true;
    }

    // The words are: 0 "on", 1 the page, 2 "after", 3 the delay, 4 the kind, and from 5 on what
    // that kind takes. A known kind with the wrong number of words matches no branch and falls to
    // the usage message at the end.
    bool action(PageAction& action) {
        int64_t after = 0;
        if (words.size() < 5 || words[2] != "after" || !parseNumber(words[3], after) || after < 0)
            return fail(expectedAction);
        action.page = parsePattern(words[1]);
        action.delayMs = static_cast<uint32_t>(after);
        std::string_view kind = words[4];
        if (words.size() == 6 && (kind == "click" || kind == "script" || kind == "popup")) {
            action.kind = kind == "click"    ? PageAction::Kind::click
                          : kind == "script" ? PageAction::Kind::script
                                             : PageAction::Kind::popup;
            action.target = words[5];
            return true;
        }
        // Seven words, "server" without its time, are not accepted. Without the server part
        // serverMs keeps its default 0.
        if (kind == "press" && (words.size() == 6 || (words.size() == 8 && words[6] == "server"))) {
            action.kind = PageAction::Kind::press;
            action.target = words[5];
            return words.size() == 6 || delay(words[7], action.serverMs);
        }
        int64_t key = 0;
        if (words.size() == 7 && kind == "key") {
            action.kind = PageAction::Kind::key;
            if (!parseKeyKind(words[5], action.keyKind))
                return fail("not a key kind: " + std::string(words[5]));
            if (!parseNumber(words[6], key) || key < 0)
                return fail("not a virtual key: " + std::string(words[6]));
            action.virtualKey = static_cast<uint32_t>(key);
            return true;
        }
        if (words.size() == 6 && kind == "process-failed") {
            action.kind = PageAction::Kind::processFailed;
            // Tested before the kinds proper, since here no kind is stored: failedKind keeps its
            // default and kindReadable tells that it must not be used.
            if (words[5] == "unreadable") {
                action.kindReadable = false;
                return true;
            }
            if (!parseFailedKind(words[5], action.failedKind))
                return fail("not a process failure kind: " + std::string(words[5]));
            return true;
        }
        // The word count is left to desktop, because it differs from change to change.
        if (kind == "desktop") {
            action.kind = PageAction::Kind::desktop;
            return desktop(action);
        }
        if (words.size() == 5 && kind == "report") {
            action.kind = PageAction::Kind::report;
            return true;
        }
        return fail(expectedAction);
    }

    // The words after "desktop".
    bool desktop(PageAction& action) {
        using Desktop = PageAction::Desktop;
        const char* expected = "expected: desktop dpi <dpi> [<left> <top> <right> <bottom>] | move <x> <y> | "
                               "display-change | work-area | resume | query-end-session | end-session 0|1";
        // The caller has only made sure of five words, so words[5] may not be read before this.
        if (words.size() < 6)
            return fail(expected);
        std::string_view change = words[5];
        // Fills rect from index 0 with `count` words starting at `from`. It checks no word count,
        // so callers must have done so: 7 + 4 needs 11 words, 6 + 2 needs 8. It also sets no
        // error, which is why each use is followed by "|| fail".
        auto numbers = [&](size_t from, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                int64_t value = 0;
                if (!parseNumber(words[from + i], value) || value < INT32_MIN || value > INT32_MAX)
                    return false;
                action.rect[i] = static_cast<int32_t>(value);
            }
            return true;
        };
        int64_t dpi = 0;
        if (change == "dpi" && (words.size() == 7 || words.size() == 11)) {
            action.desktop = Desktop::dpi;
            // At 96 DPI for 100 %, the range runs from 50 % to 1000 %.
            if (!parseNumber(words[6], dpi) || dpi < 48 || dpi > 960)
                return fail("not a DPI: " + std::string(words[6]));
            action.dpi = static_cast<uint32_t>(dpi);
            action.hasRect = words.size() == 11;
            // For "dpi 144 10 20 810 620" the line has 11 words, and rect becomes 10, 20, 810,
            // 620. With 7 words numbers is not called and rect stays zero, so hasRect must be
            // asked first.
            return !action.hasRect || numbers(7, 4) || fail("not a rectangle");
        }
        if (change == "move" && words.size() == 8) {
            action.desktop = Desktop::move;
            return numbers(6, 2) || fail("not a position");
        }
        if (change == "end-session" && words.size() == 7 && (words[6] == "0" || words[6] == "1")) {
            action.desktop = Desktop::endSession;
            action.endSessionEnding = words[6] == "1";
            return true;
        }
        // The changes left take no argument. A bare "move" or "dpi" gets past this check with six
        // words and is turned away by the last else below.
        if (words.size() != 6)
            return fail(expected);
        if (change == "display-change")
            action.desktop = Desktop::displayChange;
        else if (change == "work-area")
            action.desktop = Desktop::workArea;
        else if (change == "resume")
            action.desktop = Desktop::resume;
        else if (change == "query-end-session")
            action.desktop = Desktop::queryEndSession;
        else
            return fail(expected);
        return true;
    }

    // Needs at least one word, which parseScenario ensures by skipping empty lines. Keywords that
    // set a value overwrite what an earlier line set, so the last one wins; call, web, on, link
    // and field append, so their order in the file is kept.
    bool line(Scenario& scenario) {
        std::string_view keyword = words[0];
        if (keyword == "environment")
            return hop(scenario.environment, true);
        if (keyword == "controller")
            return hop(scenario.controller, true);
        if (keyword == "session-end") {
            if (words.size() != 2 || (words[1] != "quit" && words[1] != "stay"))
                return fail("expected: session-end quit | stay");
            scenario.browserQuitsAtSessionEnd = words[1] == "quit";
            return true;
        }
        if (keyword == "delay") {
            if (words.size() != 3 ||
                (words[1] != "environment" && words[1] != "controller" && words[1] != "page"))
                return fail("expected: delay environment|controller|page <ms>");
            // The conditional yields a reference to one of the three fields, so delay writes
            // straight into the scenario. The third case can only be "page", as the check above
            // let nothing else through.
            return delay(words[2], words[1] == "environment"  ? scenario.environmentDelayMs
                                   : words[1] == "controller" ? scenario.controllerDelayMs
                                                              : scenario.pageDelayMs);
        }
        if (keyword == "browser") {
            if ((words.size() != 3 && words.size() != 4) || words[1] != "exits")
                return fail("expected: browser exits <ms> [<times>]");
            Hop counted;
            if (!delay(words[2], scenario.browserExitMs) || !hopTimes(counted, 3))
                return false;
            // The two counts read 0 differently: for a hop it means every attempt, for
            // browserExitTimes it means none. A line without a count is therefore stored as
            // INT32_MAX, so that the browser exits for practically every controller.
            scenario.browserExitTimes = counted.times == 0 ? INT32_MAX : counted.times;
            return true;
        }
        if (keyword == "unload") {
            if (words.size() != 2 || (words[1] != "hang" && words[1] != "return"))
                return fail("expected: unload hang | return");
            scenario.hangsWhenUnloaded = words[1] == "hang";
            return true;
        }
        if (keyword == "call") {
            CallRefusal refusal;
            if (!callRefusal(refusal))
                return false;
            // Added only once the whole line has proved good, so a rejected line leaves no entry;
            // web and on do the same.
            scenario.refusals.push_back(refusal);
            return true;
        }
        if (keyword == "api-navigation") {
            if (words.size() != 2 || (words[1] != "user" && words[1] != "script"))
                return fail("expected: api-navigation user | script");
            scenario.apiNavigationIsUserInitiated = words[1] == "user";
            return true;
        }
        if (keyword == "web") {
            if (words.size() < 3)
                return fail("expected: web <address> load | pending | download | http <code> | "
                            "redirect <address> | fail <status>");
            WebRule rule;
            rule.pattern = parsePattern(words[1]);
            if (!webOutcome(rule, 2))
                return false;
            scenario.web.push_back(rule);
            return true;
        }
        if (keyword == "default") {
            WebRule rule;
            // Empty prefix, which covers any address; ruleFor does not test it but it keeps the
            // rule true to its meaning.
            rule.pattern = {"", true};
            // The message from webOutcome is replaced by this one, so a default with a bad HTTP
            // status is also answered with the usage text.
            if (words.size() < 2 || !webOutcome(rule, 1))
                return fail("expected: default load | fail <status>");
            // This looks at the outcome, not the word, so "default http 404" is accepted: it is a
            // load.
            if (rule.outcome != WebRule::Outcome::load && rule.outcome != WebRule::Outcome::fail)
                return fail("a default can only load or fail");
            scenario.fallback = rule;
            return true;
        }
        if (keyword == "on") {
            PageAction parsed;
            if (!action(parsed))
                return false;
            scenario.actions.push_back(parsed);
            return true;
        }
        if (keyword == "link") {
            if (words.size() < 3)
                return fail("expected: link <page> <address> [label]");
            PageLink link{parsePattern(words[1]), std::string(words[2]), {}};
            // The label is the rest of the line, its words joined by single spaces: "Sign" and
            // "in" give "Sign in". With no such words the target serves as label.
            for (size_t i = 3; i < words.size(); ++i) {
                if (!link.label.empty())
                    link.label += ' ';
                link.label += words[i];
            }
            if (link.label.empty())
                link.label = link.target;
            scenario.links.push_back(link);
            return true;
        }
        if (keyword == "field") {
            if (words.size() != 3)
                return fail("expected: field <page> <address>");
            // Fields share the list with links and are told apart by the last value, true; the
            // label stays empty.
            scenario.links.push_back({parsePattern(words[1]), std::string(words[2]), {}, true});
            return true;
        }
        return fail("unknown keyword: " + std::string(keyword));
    }
};

} // namespace

// Empty text gives the defaults and no error. After an error the scenario still holds what the
// earlier lines set, and perhaps part of the bad one, so check errorLine before using it.
ParsedScenario parseScenario(std::string_view text) {
    ParsedScenario parsed;
    int lineNumber = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline takes all the remaining text, which ends the loop.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so that the number agrees with an
        // editor's and is never 0 in an error.
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // A UTF-8 byte order mark would otherwise stick to the first word and make its keyword
        // unknown, or hide a leading '#'.
        if (lineNumber == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        LineParser parser{splitWords(line), {}};
        // Only a '#' that begins the first word makes a comment; one later in the line, such as an
        // address fragment, is kept.
        if (parser.words.empty() || parser.words[0].starts_with('#'))
            continue;
        if (!parser.line(parsed.scenario)) {
            parsed.errorLine = lineNumber;
            parsed.error = parser.error;
            return parsed;
        }
    }
    return parsed;
}

} // namespace standin
