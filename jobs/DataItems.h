#pragma once
// Data items are taken as they lie on disk: a symbolic link is never
// followed, so nothing it points at is ever searched.
#include <QString>

namespace tavrelsvc {

bool isSymbolicLink(const QString& localPath);
inline const QString kSymbolicLinkMessage = QStringLiteral(" is a symbolic link, which is never followed");

}  // namespace tavrelsvc
