#pragma once

class QJsonValue;

// Fills DropDownListValues from the decoded "dropdown_values" configuration
// document. A missing or failed document (null, not an object) leaves the
// lists as they are and gives false.
bool fillDropDownListValues(const QJsonValue &document);
