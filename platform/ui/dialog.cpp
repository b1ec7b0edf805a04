#include "ui/dialog.h"

#include <stdexcept>

#include "ui/host.h"

namespace platform::ui {

std::optional<std::string> build_from_template(Window& window, ResourceRef module, int template_id) {
  const ModuleResources& res = resolve(module);
  const DialogRes* d = res.find_dialog(template_id);
  if (!d) return std::nullopt;
  const Lang lang = language();
  for (const ControlRes& c : res.controls_of(template_id)) {
    window.add(c.id, c.kind, c.text.in(lang), c.style);
  }
  return std::string(d->caption.in(lang));
}

Dialog::Dialog(ResourceRef module, int template_id)
    : Window(DeferCreate{}, "#32770"), module_(module), template_id_(template_id) {
  if (!module_.module) module_.module = ModuleScope::current();
}

void Dialog::create_modal(Handle owner) {
  end_code_.reset();
  set_parent(Window::from_handle(owner));
  create_handle();
  if (template_id_ != 0) {
    auto caption = build_from_template(*this, module_, template_id_);
    if (!caption) {
      destroy();
      throw std::out_of_range("no dialog template " + std::to_string(template_id_));
    }
    set_title(*caption);
  }
  send_message(WM_INITDIALOG);
}

int Dialog::do_modal(Handle owner) {
  end_code_.reset();
  owner_ = owner;
  int code = host().run_modal(*this);
  destroy();
  return code;
}

void Dialog::end_dialog(int code) { end_code_ = code; }

bool Dialog::on_init_dialog() {
  update_data(false);
  return true;
}

void Dialog::on_ok() {
  if (update_data(true)) end_dialog(IDOK);
}

void Dialog::on_cancel() { end_dialog(IDCANCEL); }

bool Dialog::default_command(int id, unsigned code) {
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    on_ok();
    return true;
  }
  if (id == IDCANCEL) {
    on_cancel();
    return true;
  }
  return false;
}

}  // namespace platform::ui
