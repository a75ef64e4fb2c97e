/*
 * Lists the five dialog classes under the names the tests look them up and report by, each with a
 * factory that builds a new instance with the given parent and hands ownership to the caller
 * through a unique_ptr.
 */
#pragma once

#include "ui/frmDone.h"
#include "ui/frmHint.h"
#include "ui/frmInfo.h"
#include "ui/frmQuestion.h"
#include "ui/frmSupported.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace fp::test {

// One of the five message dialogs, made fresh for each case.
struct DialogForm {
    // Equals the dialog's objectName, which DialogLookTest checks.
    const char* name;
    std::function<std::unique_ptr<QDialog>(QWidget* parent)> make;
};

inline std::vector<DialogForm> allDialogForms() {
    return {
        {"frmDone",
         [](QWidget* parent = nullptr) { return std::make_unique<ui::frmDone>(parent); }},
        {"frmInfo",
         [](QWidget* parent = nullptr) { return std::make_unique<ui::frmInfo>(parent); }},
        {"frmQuestion",
         [](QWidget* parent = nullptr) { return std::make_unique<ui::frmQuestion>(parent); }},
        {"frmHint",
         [](QWidget* parent = nullptr) { return std::make_unique<ui::frmHint>(parent); }},
        {"frmSupported",
         [](QWidget* parent = nullptr) { return std::make_unique<ui::frmSupported>(parent); }},
    };
}

} // namespace fp::test
