/*
 * Shows one text file read-only in its own window. openFile reads at most MaxShownBytes plus one
 * byte of a regular file, keeps a GBK prefix through core::gbkPrefix, converts it to UTF-8 and
 * only then updates the title, the path box, the check marks of the four text buttons and the note
 * about a shortened file. The text buttons put a missing program text back before opening it, the
 * open-with button hands the path on display to the desktop launcher, and Escape and the close
 * button hide the window, which keeps its state. TextWindowLauncher sends openText to the window
 * it fetches at each call.
 */
#include "trend/text_window.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/gbk.h"
#include "shell/program.h"
#include "trend/data_file_tools.h"
#include "ui/program_icon.h"

namespace rongfan::trend {
namespace {

// Known's order is the order of the `texts` buttons: the index texts_Click receives picks both the
// button and the file.
struct KnownText {
  const char* caption;
  std::string_view fileName;
};
// The captions give the buttons' text and the window title of a file whose name matches.
const std::array<KnownText, 4> Known{{
    {"软件原理", PrincipleFileName},
    {"使用说明", ReadMeFileName},
    {"常见问题", QuestionsFileName},
    {"原始数据", IndicatorFileName},
}};

// Used for the output of gbkToUtf8 and for the file names, both taken as UTF-8.
QString fromStd(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Only a regular file (or a link to one) is read: a FIFO or a device would
// block the window or never end.
bool isRegularFile(const QString& path) {
  // The error_code overload makes a missing or inaccessible path give false instead of throwing.
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(path.toStdString()), ec);
}

}  // namespace

TextWindow::TextWindow(shell::Program& program, std::unique_ptr<platform::Launcher> desktop,
                       QWidget* parent)
    : QWidget(parent, Qt::Window),
      program_(program),
      desktop_(desktop ? std::move(desktop) : std::make_unique<platform::DesktopLauncher>()) {
  setObjectName(QStringLiteral("wenben"));
  setWindowTitle(QStringLiteral("榕帆股票软件"));
  setWindowIcon(ui::programIcon());

  auto* textRow = new QHBoxLayout;
  for (std::size_t i = 0; i < Known.size(); ++i) {
    auto* button = new QPushButton(QString::fromUtf8(Known[i].caption), this);
    button->setObjectName(QStringLiteral("texts_%1").arg(i));
    // Clicking toggles the check before texts_Click runs; openFile then sets every check from the
    // file shown, and a failed open puts them back.
    button->setCheckable(true);
    // Not auto-default, so Enter in the window presses none of them.
    button->setAutoDefault(false);
    const int index = static_cast<int>(i);
    connect(button, &QPushButton::clicked, this, [this, index] { texts_Click(index); });
    textRow->addWidget(button);
    texts[i] = button;
  }
  textRow->addStretch();

  auto* pathRow = new QHBoxLayout;
  pathRow->addWidget(new QLabel(QStringLiteral("文件："), this));
  pathBox = new QLineEdit(this);
  pathBox->setObjectName(QStringLiteral("pathBox"));
  pathBox->setReadOnly(true);
  pathRow->addWidget(pathBox, 1);

  body = new QPlainTextEdit(this);
  body->setObjectName(QStringLiteral("body"));
  body->setReadOnly(true);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

  note = new QLabel(this);
  note->setObjectName(QStringLiteral("note"));
  note->setWordWrap(true);
  note->hide();

  openWith = new QPushButton(QStringLiteral("用系统程序打开"), this);
  openWith->setObjectName(QStringLiteral("openWith"));
  openWith->setToolTip(QStringLiteral("用桌面系统自带的程序打开这个文件"));
  closeButton = new QPushButton(QStringLiteral("关闭"), this);
  closeButton->setObjectName(QStringLiteral("closeButton"));
  closeButton->setToolTip(QStringLiteral("关闭（Esc）"));
  connect(openWith, &QPushButton::clicked, this, &TextWindow::openWith_Click);
  connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addStretch();
  buttonRow->addWidget(openWith);
  buttonRow->addWidget(closeButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(textRow);
  layout->addLayout(pathRow);
  layout->addWidget(body, 1);
  layout->addWidget(note);
  layout->addLayout(buttonRow);
  resize(760, 560);
}

TextWindow::~TextWindow() = default;

bool TextWindow::openFile(const QString& path) {
  // Tested before QFile::open, so the open itself never waits on a FIFO or device.
  if (!isRegularFile(path)) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  // One byte more than is shown tells whether there is more.
  const QByteArray bytes = file.read(MaxShownBytes + 1);
  // An empty read is a failure only with an error: an empty file opens and shows no text.
  if (bytes.isEmpty() && file.error() != QFileDevice::NoError) return false;
  // A file of exactly MaxShownBytes reads that many bytes and is not cut; one byte more and it is.
  const bool cut = bytes.size() > MaxShownBytes;
  const std::string_view shown =
      core::gbkPrefix(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      static_cast<std::size_t>(MaxShownBytes));
  QString text = fromStd(core::gbkToUtf8(shown));
  // Windows line ends become single newlines for the editor.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

  // Nothing in the window changes before this point, so a failed open leaves the previous file,
  // path_ and checks as they were.
  path_ = path;
  const QString fileName = QFileInfo(path).fileName();
  QString title = fileName;
  for (std::size_t i = 0; i < Known.size(); ++i) {
    // The exact file name decides: a known file gets its caption as title and its button checked,
    // any other file unchecks all four.
    const bool mine = fileName == fromStd(Known[i].fileName);
    texts[i]->setChecked(mine);
    if (mine) title = QString::fromUtf8(Known[i].caption);
  }
  setWindowTitle(QStringLiteral("榕帆股票软件（%1）").arg(title));
  pathBox->setText(path);
  pathBox->setCursorPosition(0);
  // The data file's records are long lines that read best unbroken.
  body->setLineWrapMode(path.endsWith(QStringLiteral(".ini"), Qt::CaseInsensitive)
                            ? QPlainTextEdit::NoWrap
                            : QPlainTextEdit::WidgetWidth);
  body->setPlainText(text);
  note->setVisible(cut);
  if (cut) {
    // The note gives the file's full size and the bytes actually kept, which come from the GBK
    // prefix rather than the bytes read.
    note->setText(QStringLiteral("文件共 %1 字节，这里只显示前 %2 字节；全文请用系统程序打开。")
                      .arg(file.size())
                      .arg(static_cast<qsizetype>(shown.size())));
  }

  show();
  // A minimised window is restored first, so raise and activateWindow bring it forward.
  if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
  raise();
  activateWindow();
  return true;
}

void TextWindow::openWith_Click() {
  // With no file shown yet the button does nothing; a failed hand-over to the desktop viewer
  // reports the path.
  if (path_.isEmpty() || desktop_->openText(path_)) return;
  program_.dialogs().message(QStringLiteral("无法用系统程序打开文件 ") + path_);
}

void TextWindow::texts_Click(int index) {
  const KnownText& known = Known[static_cast<std::size_t>(index)];
  const std::string& dir = program_.DataDir();
  // The texts are put back from the program where they are missing; the
  // data file is never replaced from here.
  if (known.fileName != IndicatorFileName) releaseTextIfMissing(dir, known.fileName);
  // The path is built from the data directory and the known name, so these buttons always open the
  // program's own copies.
  const QString path = QString::fromStdString(dataFilePath(dir, known.fileName));
  if (!openFile(path)) {
    program_.dialogs().message(QStringLiteral("无法打开文件 ") + path);
    // The buttons show the file on display, not the one that failed.
    for (std::size_t i = 0; i < Known.size(); ++i) {
      texts[i]->setChecked(!path_.isEmpty() &&
                           QFileInfo(path_).fileName() == fromStd(Known[i].fileName));
    }
  }
}

void TextWindow::keyPressEvent(QKeyEvent* event) {
  // Escape hides the window like the close button; other keys go to the base class.
  if (event->key() == Qt::Key_Escape) {
    hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

bool TextWindowLauncher::openText(const QString& path) {
  // The window is fetched at each call, so a window made or replaced later is used; an unset
  // function or a null window gives false.
  TextWindow* window = window_ ? window_() : nullptr;
  return window != nullptr && window->openFile(path);
}

}  // namespace rongfan::trend
