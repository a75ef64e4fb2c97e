/*
 * Holds the question dialog's answer in one function-local static string shared by the whole
 * program, with set, clear and numeric reads.
 */
#include "ui/QuestionAnswer.h"

namespace fp::ui {

namespace {

QString& storedAnswer() {
    static QString answer;
    return answer;
}

} // namespace

QString QuestionAnswer() {
    return storedAnswer();
}

void setQuestionAnswer(const QString& answer) {
    storedAnswer() = answer;
}

void clearQuestionAnswer() {
    storedAnswer().clear();
}

int questionAnswerNumber() {
    // Trimmed before converting, so " 6 " reads as 6. Empty or non-numeric text reads as 0.
    return storedAnswer().trimmed().toInt();
}

} // namespace fp::ui
