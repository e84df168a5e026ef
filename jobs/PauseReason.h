#pragma once
// Why the service pauses a task: the words the user reads beside its status.
// A reason is never empty: it is made from the words of what failed, and
// words that came out empty (a step that failed without saying why) are
// named as such, so that no pause is ever silent. It can be made only on
// purpose: no text turns into one by itself.
#include <QString>

namespace tavrelsvc {

class PauseReason {
public:
    explicit PauseReason(const QString& words)
        : words_(words.trimmed().isEmpty() ? QStringLiteral("Paused on an error the service could not name")
                                           : words) {}
    const QString& words() const { return words_; }

private:
    QString words_;
};

}  // namespace tavrelsvc
