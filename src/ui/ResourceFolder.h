#pragma once

#include <QString>

// The folder of the files the program reads at run time (word-colouring definitions, pictures, pages).
namespace ResourceFolder {

// <prefix>/share/verbatix/resources beside an installed binary, else the source tree's resources/
// (a run from the build tree).
QString path();
QString filePath(const QString& name);

// Points the program at another folder; an empty path restores the default. Tests use it.
void setPath(const QString& folder);

} // namespace ResourceFolder
