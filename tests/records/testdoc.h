/*
 * Turns JSON literals into values and account documents, and back into text for comparison.
 */
#pragma once
// Documents for logic tests, written as JSON text.

#include "service/document/accountdocument.h"
#include "service/json/value.h"

#include <gtest/gtest.h>

inline json::Value jsonOf(const char *text)
{
    auto v = json::parse(QByteArray(text));
    // Non-fatal: a literal that fails to parse is reported and the test continues with a default
    // value.
    EXPECT_TRUE(v.has_value()) << text;
    return v ? *v : json::Value();
}

inline AccountDocument docOf(const char *text) { return AccountDocument(jsonOf(text)); }

inline std::string jsonText(const json::Value &v) { return json::stringify(v).toStdString(); }
inline std::string jsonText(const AccountDocument &d) { return d.toJson().toStdString(); }
