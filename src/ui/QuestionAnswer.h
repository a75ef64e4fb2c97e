#pragma once

#include <QString>

namespace fp::ui {

// The answer codes that frmQuestion leaves behind.
inline constexpr int answerYes = 6;
inline constexpr int answerNo = 7;

// QuestionAnswer: the program-wide text left by the question dialog: "6" after Yes, "7" after
// No, empty at start. It keeps its value until the next answer or until it is cleared.
QString QuestionAnswer();
void setQuestionAnswer(const QString& answer);
void clearQuestionAnswer();

// QuestionAnswer read as a number, the way callers test it; empty reads as 0.
int questionAnswerNumber();

} // namespace fp::ui
