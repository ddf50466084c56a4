#pragma once

// The stock academy: a small illustrated course from wenda.ini, one page at a
// time (category, title, picture, text), a catalogue of the pages on the
// right and a page indicator. It pages by itself every 9 seconds until the
// user pages by hand. Closing destroys it; its next use starts at page 1.
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace rongfan::platform {
class BrowserView;
}
namespace rongfan::shell {
class Program;
}
namespace rongfan::ui {
class VbTimer;
}

namespace rongfan::academy {

class main1 : public QWidget {
  Q_OBJECT

 public:
  static inline const QString kCaption = QStringLiteral("榕帆股票软件(股票学院)");
  static inline const QString kNoPicturePage = QStringLiteral("about:暂无图片");
  static inline const QString kPleaseWaitPage = QStringLiteral("about:请稍等，正在载入图片");
  static inline const QString kManual = QStringLiteral("手动浏览");
  static inline const QString kAutomatic = QStringLiteral("自动浏览");

  explicit main1(shell::Program& program, QWidget* parent = nullptr);

  QWidget* Frame1;                     // the content frame
  QLabel* Label2;                      // heading: the page's category
  QLabel* Label4;                      // countdown to the next automatic page
  QLabel* Label1;                      // slogan
  QLineEdit* Text1;                    // the page's title
  QLabel* Picture1;                    // a built-in picture
  platform::BrowserView* WebBrowser1;  // a remote picture
  QPlainTextEdit* Text2;               // the page's text
  QLabel* Label8;                      // side panel behind the catalogue and the buttons
  // 0: toggles automatic and manual browsing, 1: "上一页", 2: "下一页".
  std::array<QPushButton*, 3> Command4{};
  QPushButton* Command1;        // "返  回"
  std::vector<QLabel*> Label5;  // the catalogue, one label per entry
  QLabel* Label3;               // page indicator frame
  QLineEdit* n;                 // current page; a change shows that page
  QLineEdit* m;                 // number of pages
  QLineEdit* t_host;            // base address of remote pictures (hidden)
  QPushButton* Command5;        // "初始化" (hidden): the catalogue set-up
  QPushButton* Command6;        // "下载ini" (hidden): writes the built-in wenda.ini
  QPushButton* Command3;        // takes the focus away from the paging buttons
  ui::VbTimer* Timer_daoshu;    // the countdown tick
  // The built-in pictures "local1" to "local8" (index 0 is "local1").
  std::vector<QPixmap> ImageList1;
  // Built-in picture k (1 to 8) for a screen of this density: the picture
  // drawn at twice the size on a denser screen, so that it stays sharp.
  static QPixmap builtinPicture(int k, qreal devicePixelRatio);

  // Page numbers of the catalogue entries, in the order they are listed.
  const std::vector<int>& catalogue() const { return catalogue_; }

  void Form_Load();
  void Form_Activate();
  void Form_Resize();
  void Command5_Click();
  void Command6_Click();
  void n_Change();
  void Timer_daoshu_Timer();
  void Command4_Click(int index);
  void Command1_Click();
  void Label5_Click(int index);
  void Text2_Click();
  void Label8_Click();
  void Frame1_Click();
  // Key press or mouse button release in Text2: no text stays selected.
  void Text2_ClearSelection();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* catalogueLabel(std::size_t index);
  // Shown and not minimised.
  bool onScreen() const;
  void setManual();
  void goBack(bool moveFocus);

  shell::Program& program_;
  std::vector<int> catalogue_;
  QWidget* pressed_ = nullptr;  // the click target a button press started on
};

}  // namespace rongfan::academy
