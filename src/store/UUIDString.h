#pragma once

#include <QString>

// A new random (version 4) UUID as 36 upper-case characters in 8-4-4-4-12 groups.
QString newUUIDString();
