/*
 * Turns decoded query parameters into a ParsedQuery using a forward-only character Cursor and
 * recursive-descent functions, one per piece of grammar. parse_query sends each key to a parser:
 * select, order, limit, offset and columns each have their own; apikey is skipped and on_conflict
 * is refused. Any other key is a filter or an or/and group, and its dotted prefix names the embed
 * it applies to. parse_query_string first splits and decodes the raw string with parse_form. After
 * parsing it caps the number of filters and listed values. Nesting is capped separately for embeds
 * and for logic groups, both starting at depth 0.
 */
#include "rest/query_parser.hpp"

#include "rest/query_string.hpp"
#include "rest/rest_error.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace domivel::dataservice::rest {
namespace {

// Allows 16 levels: a call at depth 16 fails before it opens another level.
constexpr int max_nesting = 16;
// SQLite limits expression depth (1000) and bound values (32766); stay well inside both.
constexpr std::size_t max_filters = 256;
constexpr std::size_t max_listed_values = 10000;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Removes whitespace that is not inside double quotes, as PostgREST does for select lists.
std::string strip_unquoted_space(std::string_view text) {
    // A backslash inside quotes copies itself and the next character, so an escaped quote does not
    // end the quoted part; example: `id, "first name"` becomes `id,"first name"`.
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && quoted && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && is_space(c)) continue;
        out += c;
    }
    return out;
}

// A small cursor over the text being parsed; every error names what was being parsed.
class Cursor {
public:
    // pos_ only moves forward, and every parser function shares one Cursor by reference.
    Cursor(std::string_view text, std::string what) : text_(text), what_(std::move(what)) {}

    bool done() const { return pos_ >= text_.size(); }
    char peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
    }
    bool accept(char c) {
        // peek() returns '\0' past the end, so the done() test stops accept('\0') from matching
        // there.
        if (peek() == c && !done()) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool accept(std::string_view word) {
        // substr clamps at the end, so a word longer than the remaining text simply does not
        // match.
        if (text_.substr(pos_, word.size()) == word) {
            pos_ += word.size();
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!accept(c)) fail(std::string("expecting \"") + c + "\"");
    }
    // Clamped so substr never throws on a position past the end.
    std::string_view rest() const { return text_.substr(std::min(pos_, text_.size())); }

    // A name: double-quoted (with \" and \\ escapes) or a run of characters that are not
    // punctuation of the grammar.
    std::string name(std::string_view stops) {
        // A quoted name may be empty or contain stop characters; an unquoted one must have at
        // least one character.
        if (accept('"')) return quoted();
        std::string out;
        while (!done() && stops.find(peek()) == std::string_view::npos) out += text_[pos_++];
        if (out.empty()) fail("expecting a name");
        return out;
    }

    // Called after the opening quote is consumed; a backslash takes the next character literally,
    // and a trailing lone backslash ends in the unterminated-quote error.
    std::string quoted() {
        std::string out;
        while (true) {
            if (done()) fail("unterminated double quote");
            const char c = text_[pos_++];
            if (c == '"') return out;
            if (c == '\\' && !done()) {
                out += text_[pos_++];
                continue;
            }
            out += c;
        }
    }

    // Positions are 1-based: in select "id,,name" the second comma is at index 3, so the message
    // reads unexpected "," at position 4: expecting a name.
    [[noreturn]] void fail(const std::string& problem) const {
        throw parse_error("failed to parse " + what_ + " (" + std::string(text_) + ")",
                          "unexpected " +
                              (done() ? std::string("end of input")
                                      : "\"" + std::string(1, text_[pos_]) + "\"") +
                              " at position " + std::to_string(pos_ + 1) + ": " + problem);
    }

private:
    std::string_view text_;
    std::string what_;
    std::size_t pos_ = 0;
};

// The characters that end an unquoted select name: item separators, group parentheses, the embed
// option '!', alias/cast ':', and the rejected '.', '*' and quote.
constexpr std::string_view select_stops = ",()!:.*\"";

std::vector<SelectItem> parse_select_items(Cursor& c, int depth);

SelectItem parse_select_item(Cursor& c, int depth) {
    SelectItem item;
    if (c.accept('*')) {
        item.kind = SelectItem::Kind::star;
        return item;
    }
    if (c.accept("...")) c.fail("spread embeds are not supported");
    std::string first = c.name(select_stops);
    // Only a single colon makes an alias, so "name::text" falls through to the cast error;
    // "writer:users!inner(name)" gives alias writer, name users.
    if (c.peek() == ':' && c.peek(1) != ':') {
        c.expect(':');
        item.alias = std::move(first);
        first = c.name(select_stops);
    }
    item.name = std::move(first);
    if (item.name.find("->") != std::string::npos) c.fail("JSON paths are not supported");
    if (c.accept("::")) c.fail("casts are not supported");
    // inner and left set the join kind, any other word becomes the one hint; a '!' always makes
    // the item an embed, so it must be followed by "(".
    while (c.accept('!')) {
        std::string option = c.name(select_stops);
        if (option == "inner") {
            item.inner = true;
        } else if (option == "left") {
            item.inner = false;
        } else if (item.hint.empty()) {
            item.hint = std::move(option);
        } else {
            c.fail("more than one embedding hint");
        }
        item.kind = SelectItem::Kind::embed;
    }
    if (c.accept('(')) {
        if (depth >= max_nesting) c.fail("embeds nested too deeply");
        item.kind = SelectItem::Kind::embed;
        // "users()" is an embed with an empty children list.
        if (!c.accept(')')) {
            item.children = parse_select_items(c, depth + 1);
            c.expect(')');
        }
    } else if (item.kind == SelectItem::Kind::embed) {
        c.fail("expecting \"(\" after an embedding hint");
    }
    return item;
}

std::vector<SelectItem> parse_select_items(Cursor& c, int depth) {
    std::vector<SelectItem> items;
    do {
        items.push_back(parse_select_item(c, depth));
    } while (c.accept(','));
    return items;
}

struct OperatorName {
    std::string_view name;
    Operator op;
};
// Matched with the trailing dot included, so "gt" never matches "gte." and "is" never matches
// "isdistinct."; the order of entries does not matter.
constexpr std::array operators{
    OperatorName{"eq", Operator::eq},       OperatorName{"neq", Operator::neq},
    OperatorName{"gte", Operator::gte},     OperatorName{"gt", Operator::gt},
    OperatorName{"lte", Operator::lte},     OperatorName{"lt", Operator::lt},
    OperatorName{"like", Operator::like},   OperatorName{"ilike", Operator::ilike},
    OperatorName{"isdistinct", Operator::isdistinct}, OperatorName{"is", Operator::is},
    OperatorName{"in", Operator::in},
};

// The values of in.(a,"b,c",d).
std::vector<std::string> parse_in_list(Cursor& c) {
    // Unquoted values run to the next ',' or ')'; quoted ones may contain commas. "()" gives no
    // values and "(a,,b)" gives an empty middle value; a list cut off at the end fails in
    // expect(',').
    std::vector<std::string> values;
    c.expect('(');
    if (c.accept(')')) return values;
    while (true) {
        std::string value;
        if (c.accept('"')) {
            value = c.quoted();
        } else {
            while (!c.done() && c.peek() != ',' && c.peek() != ')') {
                value += c.peek();
                c.accept(c.peek());
            }
        }
        values.push_back(std::move(value));
        if (c.accept(')')) return values;
        c.expect(',');
    }
}

// "op.value" or "not.op.value". In a logic tree the value ends at the group's ',' or ')'.
Filter parse_operation(Cursor& c, std::string column, bool in_tree) {
    Filter f;
    f.column = std::move(column);
    if (c.accept("not.")) f.negated = true;
    const auto found = std::find_if(operators.begin(), operators.end(), [&](const auto& o) {
        return c.rest().substr(0, o.name.size() + 1) == std::string(o.name) + ".";
    });
    if (found == operators.end()) c.fail("unknown or unsupported operator");
    c.accept(found->name);
    c.expect('.');
    f.op = found->op;
    if (f.op == Operator::in) {
        f.values = parse_in_list(c);
        return f;
    }
    if (in_tree) {
        if (c.accept('"')) {
            f.value = c.quoted();
        } else {
            int depth = 0;
            // Inside a tree, parentheses in an unquoted value are counted so "(" in the value does
            // not close the group; only a ',' or ')' at depth 0 ends it.
            while (!c.done() && !(depth == 0 && (c.peek() == ',' || c.peek() == ')'))) {
                if (c.peek() == '(') ++depth;
                if (c.peek() == ')') --depth;
                f.value += c.peek();
                c.accept(c.peek());
            }
        }
    } else {
        // At top level the value is all remaining text, dots and commas included: "eq.a.b" gives
        // the value "a.b".
        f.value = std::string(c.rest());
        while (!c.done()) c.accept(c.peek());
    }
    // The is operand is matched without regard to case and stored lower-case, so "NULL" becomes
    // "null".
    if (f.op == Operator::is) {
        std::string v = f.value;
        std::transform(v.begin(), v.end(), v.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        if (v != "null" && v != "true" && v != "false" && v != "unknown") {
            c.fail("is accepts only null, true, false or unknown");
        }
        f.value = v;
    }
    return f;
}

Condition parse_condition_list_item(Cursor& c, int depth);

// "(cond,cond,…)" after or/and.
std::vector<Condition> parse_group(Cursor& c, int depth) {
    // Checked before recursing, so a depth of 16 fails here even for a flat group.
    if (depth >= max_nesting) c.fail("logic trees nested too deeply");
    std::vector<Condition> children;
    c.expect('(');
    do {
        children.push_back(parse_condition_list_item(c, depth + 1));
    } while (c.accept(','));
    c.expect(')');
    return children;
}

Condition parse_condition_list_item(Cursor& c, int depth) {
    Condition cond;
    // "not." counts as group negation only directly before "or(" or "and("; a leaf is written
    // column.not.op.value and handled by parse_operation.
    const bool negated = c.rest().substr(0, 4) == "not." &&
                         (c.rest().substr(4, 3) == "or(" || c.rest().substr(4, 4) == "and(");
    if (negated) c.accept("not.");
    if (c.rest().substr(0, 3) == "or(" || c.rest().substr(0, 4) == "and(") {
        cond.any = c.accept("or");
        if (!cond.any) c.accept("and");
        cond.negated = negated;
        cond.children = parse_group(c, depth);
        return cond;
    }
    // The column name of a leaf ends at the first '.', and grouping punctuation also stops it.
    std::string column = c.name(",().\"");
    c.expect('.');
    cond.filter = parse_operation(c, std::move(column), true);
    return cond;
}

std::int64_t parse_count(std::string_view key, std::string_view text) {
    // At most 15 digits keeps stoll far inside the int64 range; signs, spaces and empty text are
    // refused.
    if (text.empty() || text.size() > 15 ||
        !std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        throw parse_error("failed to parse " + std::string(key) + " parameter (" +
                              std::string(text) + ")",
                          "expecting a non-negative whole number");
    }
    return std::stoll(std::string(text));
}

// "a.b.c" gives [a, b, c]; an empty key gives [""] and "a..b" an empty middle part, which
// parse_query rejects.
std::vector<std::string> split_path(std::string_view key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = key.find('.', start);
        parts.emplace_back(key.substr(start, dot == std::string_view::npos ? dot : dot - start));
        if (dot == std::string_view::npos) return parts;
        start = dot + 1;
    }
}

}  // namespace

std::vector<SelectItem> parse_select(std::string_view text) {
    const std::string stripped = strip_unquoted_space(text);
    Cursor c(stripped, "select parameter");
    // An empty select gives an empty list, which is not the same as leaving select unset.
    if (stripped.empty()) return {};
    std::vector<SelectItem> items = parse_select_items(c, 0);
    if (!c.done()) c.fail("expecting \",\" or the end");
    return items;
}

Filter parse_filter(std::string_view column, std::string_view expression) {
    Cursor c(expression, "filter");
    Filter f = parse_operation(c, std::string(column), false);
    // Reached only after an in list, since other top-level operands consume all remaining text;
    // "in.(1,2)x" fails here.
    if (!c.done()) c.fail("expecting the end of the filter");
    return f;
}

// Example "created_at.desc.nullslast,id"; modifiers may repeat and the last of each kind wins, and
// a '(' after the name means an embedded column.
std::vector<OrderTerm> parse_order(std::string_view text) {
    const std::string stripped = strip_unquoted_space(text);
    Cursor c(stripped, "order parameter");
    std::vector<OrderTerm> terms;
    do {
        OrderTerm term;
        term.column = c.name(",.\"()");
        if (c.peek() == '(') c.fail("ordering by embedded columns is not supported");
        while (c.accept('.')) {
            if (c.accept("asc")) {
                term.descending = false;
            } else if (c.accept("desc")) {
                term.descending = true;
            } else if (c.accept("nullsfirst")) {
                term.nulls_first = true;
            } else if (c.accept("nullslast")) {
                term.nulls_first = false;
            } else {
                c.fail("expecting asc, desc, nullsfirst or nullslast");
            }
        }
        terms.push_back(std::move(term));
    } while (c.accept(','));
    if (!c.done()) c.fail("expecting \",\" or the end");
    return terms;
}

std::vector<std::string> parse_columns(std::string_view text) {
    const std::string stripped = strip_unquoted_space(text);
    Cursor c(stripped, "columns parameter");
    std::vector<std::string> columns;
    do {
        columns.push_back(c.name(",\""));
    } while (c.accept(','));
    if (!c.done()) c.fail("expecting \",\" or the end");
    return columns;
}

// A repeated reserved key overwrites the earlier value, while filters accumulate and must all
// hold.
ParsedQuery parse_query(const std::vector<std::pair<std::string, std::string>>& params) {
    ParsedQuery q;
    for (const auto& [key, value] : params) {
        if (key == "select") {
            q.select = parse_select(value);
        } else if (key == "order") {
            q.order = parse_order(value);
        } else if (key == "limit") {
            q.limit = parse_count(key, value);
        } else if (key == "offset") {
            q.offset = parse_count(key, value);
        } else if (key == "columns") {
            q.columns = parse_columns(value);
        } else if (key == "apikey") {
            // The gateway also accepts the key as a query parameter; it is no filter.
            continue;
        } else if (key == "on_conflict") {
            throw parse_error("on_conflict is not supported");
        } else {
            // "writer.name" gives embed path [writer] and filter column name.
            std::vector<std::string> path = split_path(key);
            std::string last = std::move(path.back());
            path.pop_back();
            if (last.empty() || std::any_of(path.begin(), path.end(),
                                            [](const auto& p) { return p.empty(); })) {
                throw parse_error("failed to parse filter (" + key + "=" + value + ")",
                                  "empty name");
            }
            bool negated_group = false;
            // A key ending in "not" is neither a filter nor a group.
            if (last == "not") {
                throw parse_error("failed to parse filter (" + key + "=" + value + ")");
            }
            // "not.or" and "writer.not.and" become negated groups; the "not" is removed from the
            // embed path.
            if (!path.empty() && path.back() == "not" && (last == "or" || last == "and")) {
                negated_group = true;
                path.pop_back();
            }
            // Top-level order/limit/offset never get here; with a path they would target an embed.
            if (!path.empty() && (last == "order" || last == "limit" || last == "offset")) {
                throw parse_error("ordering or limiting embedded rows is not supported");
            }
            ScopedCondition scoped;
            scoped.embed_path = std::move(path);
            if (last == "or" || last == "and") {
                Cursor c(value, "logic tree");
                scoped.condition.any = last == "or";
                scoped.condition.negated = negated_group;
                scoped.condition.children = parse_group(c, 0);
                if (!c.done()) c.fail("expecting the end");
            } else {
                scoped.condition.filter = parse_filter(last, value);
            }
            q.conditions.push_back(std::move(scoped));
        }
    }
    return q;
}

namespace {

// Walks the whole tree; an in filter adds its listed values, so id=in.(1,2,3) counts 1 filter and
// 3 values.
void count_filters(const Condition& c, std::size_t& filters, std::size_t& values) {
    if (c.filter) {
        ++filters;
        values += c.filter->values.size();
    }
    for (const auto& child : c.children) count_filters(child, filters, values);
}

}  // namespace

ParsedQuery parse_query_string(std::string_view raw_query) {
    ParsedQuery q = parse_query(parse_form(raw_query));
    std::size_t filters = 0, values = 0;
    for (const auto& scoped : q.conditions) count_filters(scoped.condition, filters, values);
    // Checked after the full parse, across every scope and group.
    if (filters > max_filters || values > max_listed_values) {
        throw parse_error("too many filters",
                          "at most " + std::to_string(max_filters) + " filters and " +
                              std::to_string(max_listed_values) + " listed values per request");
    }
    return q;
}

}  // namespace domivel::dataservice::rest
