#pragma once

#include <memory>

#include <QString>

#include <gtest/gtest.h>

#include "shell/text_area/accessibility/log_view_accessible.h"
#include "shell/text_area/accessibility/screen_reader_text.h"
#include "shell/text_area/testing/standalone_log_view.h"

/// A shown log view that screen readers can read, with its accessible interface at hand.
class ReadableLogViewTest : public testing::Test {
 protected:
  ReadableLogViewTest() {
    view_.resize(400, 300);
    view_.show();
  }

  // What copy gives for all of the view's text.
  QString copied() {
    const Selection kept = view_.selection();
    view_.selectAll();
    const QString all = view_.selectedText();
    view_.setSelection(kept.anchor(), kept.cursor());
    return all;
  }

  StandaloneLogView view_;
  std::unique_ptr<ScreenReaderText> reader_ = makeReadable(view_);
  LogViewAccessible accessible_{&view_};
};
