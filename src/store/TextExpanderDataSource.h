#pragma once

#include "store/StoreTypes.h"

#include <optional>

// Where the expander finds stored expansions. Each answer is (expansion text, cursor position as
// decimal text, "-1" meaning after the last character), or nothing when no expansion matches.
class TextExpanderDataSource {
public:
    virtual ~TextExpanderDataSource() = default;
    virtual std::optional<TextPair> textExpandForID(const QString& rowID) = 0;
    virtual std::optional<TextPair> textExpandForString(const QString& abbreviation) = 0;
};
