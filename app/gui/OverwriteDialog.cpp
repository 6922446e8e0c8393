#include "app/gui/OverwriteDialog.h"

#include <QLabel>
#include <QPushButton>

#include "shell/Language.h"
#include "shell/UserInterface.h"
#include "widgets/DialogFont.h"

namespace vantrel::gui {

namespace {
// Template 196, in dialog units.
constexpr int kWidth = 287;
constexpr int kHeight = 71;
}  // namespace

COverwriteDlg::COverwriteDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setFont(DialogFont());
  const DialogUnits units(font());
  setWindowTitle(QStringLiteral("Vantrel"));
  setFixedSize(units.Size(kWidth, kHeight));

  auto button = [&](int id, int result, const QString& caption, QRect place) {
    auto* made = new QPushButton(caption, this);
    made->setObjectName(QString::number(id));
    // The name is read out, so it carries no mnemonic marker.
    made->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    made->setGeometry(place);
    made->setAutoDefault(false);
    connect(made, &QPushButton::clicked, this, [this, result] { done(result); });
    return made;
  };
  // The question decides whether a file is replaced, so an English reader gets answers in
  // English too; the mnemonics are the same letters in both languages.
  const bool english = IsEnglish();
  auto caption = [english](const char* japanese, const char* inEnglish) {
    return QString::fromUtf8(english ? inEnglish : japanese);
  };
  button(6, kBoxYes, caption("はい(&Y)", "&Yes"), units.Rect(7, 48, 50, 14))->setDefault(true);
  button(1038, kBoxYesToAll, caption("すべて上書き(&A)", "Yes to &All"), units.Rect(77, 48, 62, 14));
  button(7, kBoxNo, caption("いいえ(&N)", "&No"), units.Rect(159, 48, 50, 14));
  button(2, kBoxCancel, caption("ｷｬﾝｾﾙ", "Cancel"), units.Rect(229, 48, 50, 14));

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("1036"));
  icon->setAccessibleName(QStringLiteral("icon"));
  icon->setGeometry(units.Rect(7, 7, 20, 20));

  // The question is a line or two ("replace ...?" follows the name on a line of its own in
  // English), so it takes the height above the buttons, centred on the template's line.
  question_ = new QLabel(this);
  question_->setObjectName(QStringLiteral("1039"));
  question_->setTextFormat(Qt::PlainText);
  question_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  question_->setWordWrap(true);
  question_->setGeometry(units.Rect(39, 7, 241, 37));
}

void COverwriteDlg::SetQuestion(const QString& question) {
  question_->setText(question);
  question_->setAccessibleName(question);
}

void COverwriteDlg::reject() { done(kBoxCancel); }

}  // namespace vantrel::gui
