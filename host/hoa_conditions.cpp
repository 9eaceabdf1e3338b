// The condition language of the console and the HTTP face.
#include "hoa_conditions.h"

#include "hoa_internal.h"

namespace hoa {
namespace {

// The four bytes that can begin or continue an operator; Tokenize reads at most two of them as one
// operator, so "<>=" becomes "<>" and then "=".
bool IsOperatorChar(char c) { return c == '<' || c == '>' || c == '=' || c == '!'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// An optional leading sign, then at least one digit: "-12" and "+5" pass, while a lone "-" or "5k"
// does not. No range is checked here.
bool IsInteger(const std::string& text) {
    size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// Tokenize admits only the six operators of the condition language, so a text that matches none of
// the first five is ">=".
_IntfOper OperatorOf(const std::string& text) {
    if (text == "=") return INTF_EQ;
    if (text == "<>") return INTF_NE;
    if (text == "<") return INTF_LT;
    if (text == "<=") return INTF_LE;
    if (text == ">") return INTF_GT;
    return INTF_GE;
}

// 'text' with each quote doubled, as a condition takes it.
std::string QuotedText(const std::string& value) {
    std::string text = "'";
    for (char c : value) text += c == '\'' ? std::string("''") : std::string(1, c);
    return text + "'";
}

}  // namespace

// Tokens are appended to whatever *tokens already holds. On an error, the tokens pushed before it
// remain and *error names the fault.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (IsSpace(c)) {
            ++i;
        } else if (c == '\'') {
            // 'text', with '' standing for one quote.
            std::string text;
            ++i;
            for (;;) {
                if (i >= line.size()) {
                    *error = "malformed condition: unterminated quoted text";
                    return false;
                }
                if (line[i] == '\'') {
                    if (i + 1 < line.size() && line[i + 1] == '\'') {
                        text += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += line[i++];
            }
            tokens->push_back({Token::Text, text});
        } else if (IsOperatorChar(c)) {
            std::string op(1, c);
            // Two operator bytes in a row are taken and checked as one operator, so "==" and "!="
            // are refused, and so is a lone "!".
            if (i + 1 < line.size() && IsOperatorChar(line[i + 1])) op += line[i + 1];
            if (op != "=" && op != "<>" && op != "<" && op != "<=" && op != ">" && op != ">=") {
                *error = "malformed condition: unknown operator " + op;
                return false;
            }
            tokens->push_back({Token::Operator, op});
            i += op.size();
        } else if (c == '*') {
            tokens->push_back({Token::Star, "*"});
            ++i;
        } else {
            // A word runs to the next blank, quote, operator byte or '*', so "size>10" gives size,
            // ">" and 10. A word of digits with an optional sign becomes a Number.
            size_t start = i;
            while (i < line.size() && !IsSpace(line[i]) && line[i] != '\'' && !IsOperatorChar(line[i]) &&
                   line[i] != '*')
                ++i;
            std::string word = line.substr(start, i - start);
            tokens->push_back({IsInteger(word) ? Token::Number : Token::Word, word});
        }
    }
    return true;
}

bool IsKeyword(const Token& token, const char* keyword) {
    return token.kind == Token::Word && internal::SameText(token.text, keyword);
}

// [WHERE <COLUMN> <op> <value> [AND ...]] from tokens[at] to the end.
bool ParseWhere(const std::vector<Token>& tokens, size_t at, std::vector<Condition>* where, std::string* error,
                std::string* text) {
    // No tokens left means no WHERE clause: this succeeds without adding any condition.
    if (at == tokens.size()) return true;
    if (!IsKeyword(tokens[at], "WHERE")) {
        *error = "expected WHERE, found " + tokens[at].text;
        return false;
    }
    ++at;
    for (;;) {
        // A column must be a Word token; a number or quoted text in that place is refused.
        if (at >= tokens.size() || tokens[at].kind != Token::Word) {
            *error = "malformed condition: expected a column name";
            return false;
        }
        Condition condition;
        condition.column = internal::UpperCase(tokens[at].text);
        if (at + 1 >= tokens.size() || tokens[at + 1].kind != Token::Operator) {
            *error = "malformed condition: expected an operator after " + condition.column;
            return false;
        }
        condition.op = OperatorOf(tokens[at + 1].text);
        if (at + 2 >= tokens.size() || (tokens[at + 2].kind != Token::Number && tokens[at + 2].kind != Token::Text)) {
            *error = "malformed condition: expected an integer or 'quoted text' after " + condition.column + " " +
                     tokens[at + 1].text;
            return false;
        }
        condition.value = tokens[at + 2].text;
        where->push_back(condition);
        if (text) {
            *text += (where->size() == 1 ? "WHERE " : " AND ") + condition.column + " " + tokens[at + 1].text + " ";
            *text += tokens[at + 2].kind == Token::Number ? condition.value : QuotedText(condition.value);
        }
        // Only the end or AND may follow a value, and AND needs a full condition after it, so a
        // trailing AND fails at the column check.
        at += 3;
        if (at == tokens.size()) return true;
        if (!IsKeyword(tokens[at], "AND")) {
            *error = "malformed condition: expected AND, found " + tokens[at].text;
            return false;
        }
        ++at;
    }
}

bool ParseConditions(const std::string& text, std::vector<Condition>* where, std::string* error) {
    std::vector<Token> tokens;
    if (!Tokenize(text, &tokens, error)) return false;
    if (tokens.empty()) {
        *error = "malformed condition: expected a column name";
        return false;
    }
    // With a WHERE inserted, ParseWhere's grammar serves, and "A = 1" parses as "WHERE A = 1". A
    // text that starts with its own WHERE and a column is therefore refused.
    tokens.insert(tokens.begin(), Token{Token::Word, "WHERE"});
    return ParseWhere(tokens, 0, where, error);
}

}  // namespace hoa
