// The page's item menu: the show's items grouped under their title cards, as a list in the page
// itself, so the keyboard, touch and screen readers all reach it. The entries are the module's own
// step table (LumoWebItems); the page adds nothing to it. Choosing an item hands its step to the
// module, which plays the show again unseen up to it, as from= does.
//
// Ctrl+F6 or the Items controls open it with the item playing now marked and focused; the arrow
// keys, Home, End, Page Up and Page Down move along the list, Enter or a tap chooses, and Esc,
// Ctrl+F6 again or Close go back to the show where it was.
'use strict';

window.LumoMenu = (function () {
  const kPageStep = 8;

  // options: { element, list, close, items: [{step, name, caption, card}], onOpen, onClose,
  // onChoose(step) }
  function create(options) {
    const { element, list, close } = options;
    const buttons = [];
    let current = 0;
    let opener = null;

    function entryLabel(item) {
      const caption = item.caption.replace(/ \/ /g, ' ');
      return String(item.step).padStart(2, '0') + ' ' + (caption || item.name);
    }

    function entryButton(item) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = item.card ? 'item card-item' : 'item';
      button.dataset.step = String(item.step);
      button.textContent = entryLabel(item);
      button.addEventListener('click', () => choose(item.step));
      buttons.push(button);
      return button;
    }

    // The steps before the first title card stand alone; each card heads the items up to the next.
    function build() {
      let group = list;
      for (const item of options.items) {
        const row = document.createElement('li');
        row.appendChild(entryButton(item));
        if (item.card) {
          const inner = document.createElement('ul');
          row.appendChild(inner);
          list.appendChild(row);
          group = inner;
        } else {
          group.appendChild(row);
        }
      }
    }

    function mark(step) {
      current = step;
      for (const button of buttons) {
        if (Number(button.dataset.step) === step) button.setAttribute('aria-current', 'step');
        else button.removeAttribute('aria-current');
      }
    }

    function isOpen() {
      return !element.hidden;
    }

    function open() {
      if (isOpen()) return;
      opener = document.activeElement;
      element.hidden = false;
      options.onOpen?.();
      const marked = buttons.find((button) => Number(button.dataset.step) === current) ??
        buttons[0];
      marked.focus();
      marked.scrollIntoView({ block: 'center' });
    }

    function hide() {
      if (!isOpen()) return;
      element.hidden = true;
      options.onClose?.();
      opener?.focus?.();
    }

    function choose(step) {
      element.hidden = true;
      options.onChoose(step);
    }

    function move(event) {
      const at = buttons.indexOf(document.activeElement);
      const last = buttons.length - 1;
      const to = {
        ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: last,
        PageDown: at + kPageStep, PageUp: at - kPageStep,
      }[event.key];
      if (to === undefined) return false;
      buttons[Math.max(0, Math.min(last, to))].focus();
      return true;
    }

    element.addEventListener('keydown', (event) => {
      const menuKey = event.key === 'F6' && event.ctrlKey;
      if (event.key === 'Escape' || menuKey) {
        hide();
      } else if (!move(event)) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
    });
    close.addEventListener('click', hide);
    build();
    return { open, hide, isOpen, mark, toggle: () => (isOpen() ? hide() : open()) };
  }

  return { create };
})();
