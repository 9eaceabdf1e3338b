// The condition language shared by the console and the HTTP face:
// <COLUMN> <op> <value> [AND ...], with the operators = <> < <= > >= and
// values that are integers or 'quoted text' ('' stands for one quote).
#pragma once

#include <string>
#include <vector>

#include "hoa.h"

namespace hoa {

struct Token {
    enum Kind { Word, Number, Text, Operator, Star } kind;
    std::string text;
};

// Splits a command's text into words, numbers, quoted texts, operators and '*'.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error);
// A word equal to keyword in any case.
bool IsKeyword(const Token& token, const char* keyword);
// [WHERE <COLUMN> <op> <value> [AND ...]] from tokens[at] to the end.
// *text, when given, gets the conditions as they would be typed again.
bool ParseWhere(const std::vector<Token>& tokens, size_t at, std::vector<Condition>* where, std::string* error,
                std::string* text = nullptr);
// <COLUMN> <op> <value> [AND ...]: the conditions of a WHERE clause written
// without its keyword, as the HTTP face takes them.
bool ParseConditions(const std::string& text, std::vector<Condition>* where, std::string* error);

}  // namespace hoa
