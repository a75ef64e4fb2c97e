/*
 * Tests the news dialog frmNews. It covers which actions close it, how showNews shows a caption
 * and rich-text news, the dialog's size, and how setNews replaces the design-time text. The
 * closing cases form a value-parameterised suite: each CloseCase acts on a shown, non-modal window
 * and states whether the window must end up hidden. The layout test opens the dialog modally
 * through showNews and reads it with a ModalAnswers inspector before cmdOK closes it.
 */
#include "support/ModalDialog.h"
#include "ui/frmNews.h"

#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

using namespace fp;

namespace {

// name is printed when a case fails, act drives the open window, and closes is the expected
// outcome.
struct CloseCase {
    const char* name;
    std::function<void(ui::frmNews&)> act;
    bool closes;
};

class NewsClosing : public ::testing::TestWithParam<CloseCase> {};

// show() returns at once, so act runs on an open window; only visibility afterwards decides the
// case.
TEST_P(NewsClosing, OkEnterAndTheCloseBoxCloseOtherKeysDoNot) {
    const CloseCase& c = GetParam();
    ui::frmNews news;
    news.show();
    ASSERT_TRUE(news.isVisible());
    c.act(news);
    EXPECT_EQ(!news.isVisible(), c.closes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    frmNews, NewsClosing,
    ::testing::Values(
        CloseCase{"OK", [](ui::frmNews& n) { test::clickButton(&n, QStringLiteral("cmdOK")); },
                  true},
        CloseCase{"Enter in the news",
                  [](ui::frmNews& n) {
                      // Return aimed at the news box, not at the button, must still close the
                      // dialog.
                      test::typeKey(&n, Qt::Key_Return, QStringLiteral("RichTextBox1"));
                  },
                  true},
        CloseCase{"Enter on OK",
                  [](ui::frmNews& n) { test::typeKey(&n, Qt::Key_Enter, QStringLiteral("cmdOK")); },
                  true},
        CloseCase{"close box", [](ui::frmNews& n) { n.close(); }, true},
        CloseCase{"Escape",
                  [](ui::frmNews& n) {
                      // Escape is expected to leave this dialog open.
                      test::typeKey(&n, Qt::Key_Escape, QStringLiteral("RichTextBox1"));
                  },
                  false},
        CloseCase{
            "a letter",
            [](ui::frmNews& n) { test::typeKey(&n, Qt::Key_A, QStringLiteral("RichTextBox1")); },
            false}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::to_string(info.index); });

// The inspector runs while the dialog is open, before cmdOK is clicked, and copies what it reads
// into locals; the checks come after answers is destroyed.
TEST(frmNews, IsLaidOutAsDesignedAndShowsTheCallersCaptionAndNews) {
    QString caption;
    QString text;
    bool readOnly = false;
    // The 481 x 236 pixels checked below come from 7215 / 15 and 3540 / 15, at 15 twips per pixel.
    QSize size;
    {
        test::ModalAnswers answers(QStringLiteral("cmdOK"), QStringLiteral("frmNews"));
        answers.inspecting([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            auto* box = dialog->findChild<QTextEdit*>(QStringLiteral("RichTextBox1"));
            // An ASSERT here only leaves the lambda, so the later checks still run and fail on the
            // empty values.
            ASSERT_NE(box, nullptr);
            text = box->toPlainText();
            readOnly = box->isReadOnly();
            size = dialog->size();
        });
        ui::frmNews::showNews(QStringLiteral("You can update from version 3.0.0 to version 3.1"),
                              "{\\rtf1\\ansi Line one\\par Line two}");
        ASSERT_TRUE(answers.finished());
    }
    EXPECT_EQ(caption, QStringLiteral("You can update from version 3.0.0 to version 3.1"));
    EXPECT_EQ(text.trimmed(), QStringLiteral("Line one\nLine two"));
    EXPECT_TRUE(readOnly);
    // 7215 x 3540 twips.
    EXPECT_EQ(size, QSize(481, 236));
}

// news is passed to setNews; shown is the exact plain text the box must hold afterwards.
struct ContentCase {
    const char* news;
    const char* shown;
};

class NewsContent : public ::testing::TestWithParam<ContentCase> {};

// Before setNews the box holds its design text, the control's own name. Afterwards, HTML or braced
// text must appear literally, and an empty string must clear the box.
TEST_P(NewsContent, ReplacesTheDesignContent) {
    ui::frmNews news;
    EXPECT_EQ(news.RichTextBox1()->toPlainText(), QStringLiteral("RichTextBox1"));
    news.setNews(GetParam().news);
    EXPECT_EQ(news.RichTextBox1()->toPlainText(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(frmNews, NewsContent,
                         ::testing::Values(ContentCase{"", ""},
                                           ContentCase{"<html><body>File Not Found</body></html>",
                                                       "<html><body>File Not Found</body></html>"},
                                           ContentCase{"plain {news}", "plain {news}"}));

} // namespace
