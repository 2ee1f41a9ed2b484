// The functions that BrowserPage runs inside a page, in a world of its own that the page's scripts
// cannot see. Every value from outside reaches them as an argument, never as part of their text.
//
// They read the page through the prototypes' own properties and methods, because a form control
// named "action", "submit" or "elements" (or an element named "forms" or "title") hides the
// form's or the document's property of that name.
#pragma once

struct PageScripts
{
    // Gathers the forms and their controls (plus the image inputs that a form's elements
    // collection leaves out, and the elements a page made into buttons with role=button) and the
    // controls outside any form. Pages built from web components keep their fields in shadow
    // roots and some in frames of their own origin, which document.forms does not see: every
    // open shadow root and same-origin frame is walked, in the order a reader meets them.
    // Returns the description by value. Asked to keep them, it keeps the nodes described in the
    // world's own store, where the page's scripts cannot reach them, and tells the number of this
    // read: a node is then referred to by that number and its place in the description.
    static constexpr const char* ListFields = R"JS(function (keep) {
  const formElements = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'elements').get;
  const formAction = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'action').get;
  const formMethod = Object.getOwnPropertyDescriptor(HTMLFormElement.prototype, 'method').get;
  const shadowOf = Object.getOwnPropertyDescriptor(Element.prototype, 'shadowRoot').get;
  const tagOf = Object.getOwnPropertyDescriptor(Element.prototype, 'tagName').get;
  const select = (root, selector) => Array.from(
      (root.nodeType === Node.DOCUMENT_NODE ? Document.prototype
       : root.nodeType === Node.DOCUMENT_FRAGMENT_NODE ? DocumentFragment.prototype
       : Element.prototype).querySelectorAll.call(root, selector));
  const all = [];
  const walk = (root, depth) => {
    for (const el of select(root, '*')) {
      all.push(el);
      const shadow = shadowOf.call(el);
      if (shadow)
        walk(shadow, depth);
      const tag = tagOf.call(el);
      if ((tag === 'IFRAME' || tag === 'FRAME') && depth < 8) {
        let inner = null;
        try { inner = el.contentDocument; } catch (e) { inner = null; }
        if (inner)
          walk(inner, depth + 1);
      }
    }
  };
  walk(document, 0);
  const position = new Map(all.map((el, i) => [el, i]));
  const inReadingOrder = (a, b) => position.get(a) - position.get(b);
  const text = (s) => String(s).replace(/\s+/g, ' ').trim();
  const nodes = [];
  const describe = (el) => {
    const tag = tagOf.call(el);
    const type = typeof el.type === 'string' ? el.type : '';
    const inputButton = tag === 'INPUT' && (type === 'submit' || type === 'button' || type === 'reset');
    const image = tag === 'INPUT' && type === 'image';
    nodes.push(el);
    return {
      handle: nodes.length - 1,
      tag: tag,
      name: typeof el.name === 'string' ? el.name : (el.getAttribute('name') || ''),
      id: el.id || '',
      type: type,
      value: typeof el.value === 'string' ? el.value : '',
      checked: el.checked === true,
      disabled: el.disabled === true || el.getAttribute('aria-disabled') === 'true',
      role: el.getAttribute('role') || '',
      tabIndex: el.tabIndex | 0,
      src: image ? el.src : '',
      caption: tag === 'BUTTON' || !('value' in el) ? text(el.textContent)
          : inputButton ? el.value : image ? (el.alt || '') : ''
    };
  };
  const isControl = (el) => ['INPUT', 'BUTTON', 'SELECT', 'TEXTAREA'].includes(tagOf.call(el));
  const forms = all.filter((el) => tagOf.call(el) === 'FORM').map((form) => {
    const controls = new Set(Array.from(formElements.call(form)));
    for (const input of select(form, 'input')) {
      if (input.type === 'image')
        controls.add(input);
    }
    const buttons = select(form, '[role=button]').filter((el) => !isControl(el));
    nodes.push(form);
    const handle = nodes.length - 1;
    return {
      handle: handle,
      name: form.getAttribute('name') || '',
      id: form.getAttribute('id') || '',
      action: formAction.call(form),
      method: formMethod.call(form),
      elements: Array.from(controls).sort(inReadingOrder).map(describe),
      buttons: buttons.map(describe)
    };
  });
  const outside = all.filter((el) => isControl(el) && !el.form).map(describe);
  // The character sets the page writes addresses in: each document's own, and the first one a
  // form names for its submission that the browser knows.
  const characterSetOf = Object.getOwnPropertyDescriptor(Document.prototype, 'characterSet').get;
  const characterSets = new Set([characterSetOf.call(document)]);
  for (const el of all) {
    const tag = tagOf.call(el);
    if (tag === 'IFRAME' || tag === 'FRAME') {
      let inner = null;
      try { inner = el.contentDocument; } catch (e) { inner = null; }
      if (inner)
        characterSets.add(characterSetOf.call(inner));
    } else if (tag === 'FORM') {
      const labels = Element.prototype.getAttribute.call(el, 'accept-charset') || '';
      for (const label of labels.split(/\s+/).filter((word) => word !== '')) {
        try {
          characterSets.add(new TextDecoder(label).encoding);
          break;
        } catch (e) {
          // not a character set the browser knows: it tries the next
        }
      }
    }
  }
  let read = 0;
  if (keep) {
    const key = Symbol.for('quillaby.fields');
    const reads = globalThis[key] || (globalThis[key] = []);
    reads.push(nodes);
    read = reads.length;
  }
  return { read: read, forms: forms, outside: outside, characterSets: Array.from(characterSets) };
})JS";

    // Turns one of the functions below, which work on "this", into one that is given a kept node
    // by its read and place; a node of a read this world does not hold is refused.
    static constexpr const char* OnKeptNode = R"JS((act) => function (read, index, ...args) {
  const reads = globalThis[Symbol.for('quillaby.fields')] || [];
  const node = reads[read - 1] ? reads[read - 1][index] : undefined;
  if (!node)
    throw new Error('The element is not in the page any more.');
  return act.apply(node, args);
})JS";

    // Every element named meta in any letter case, with its tag name as the document gives it.
    static constexpr const char* ListMetaTags = R"JS(function () {
  const tagName = Object.getOwnPropertyDescriptor(Element.prototype, 'tagName').get;
  const attribute = (el, name) => Element.prototype.getAttribute.call(el, name) || '';
  return Array.from(Document.prototype.getElementsByTagName.call(document, '*'))
      .filter((el) => tagName.call(el).toUpperCase() === 'META')
      .map((el) => ({
        tag: tagName.call(el),
        httpEquiv: attribute(el, 'http-equiv'),
        name: attribute(el, 'name'),
        content: attribute(el, 'content')
      }));
})JS";

    // Whether a form control carries one of the names, as its name or else as its id, in the
    // document, its open shadow roots or its same-origin frames.
    static constexpr const char* HasNamedField = R"JS(function (names) {
  const controls = new Set(['INPUT', 'SELECT', 'TEXTAREA', 'BUTTON']);
  const shadowOf = Object.getOwnPropertyDescriptor(Element.prototype, 'shadowRoot').get;
  const tagOf = Object.getOwnPropertyDescriptor(Element.prototype, 'tagName').get;
  const wanted = new Set(names);
  const found = (root, depth) => {
    const proto = root.nodeType === Node.DOCUMENT_NODE ? Document.prototype : DocumentFragment.prototype;
    for (const el of Array.from(proto.querySelectorAll.call(root, '*'))) {
      const tag = tagOf.call(el);
      if (controls.has(tag)) {
        const name = typeof el.name === 'string' ? el.name : '';
        if (name !== '' ? wanted.has(name) || (el.id !== '' && wanted.has(el.id)) : el.id !== '' && wanted.has(el.id))
          return true;
      }
      const shadow = shadowOf.call(el);
      if (shadow && found(shadow, depth))
        return true;
      if ((tag === 'IFRAME' || tag === 'FRAME') && depth < 8) {
        let inner = null;
        try { inner = el.contentDocument; } catch (e) { inner = null; }
        if (inner && found(inner, depth + 1))
          return true;
      }
    }
    return false;
  };
  return found(document, 0);
})JS";

    static constexpr const char* DocumentState = R"JS(function () {
  return {
    readyState: Object.getOwnPropertyDescriptor(Document.prototype, 'readyState').get.call(document),
    title: Object.getOwnPropertyDescriptor(Document.prototype, 'title').get.call(document)
  };
})JS";

    // Sets the value as typing would: through the value setter of the element's own prototype,
    // which frameworks that track the value on the element do not intercept, with the events
    // typing sends (key down and press, input, key up, change).
    static constexpr const char* SetValue = R"JS(function (value) {
  const el = this;
  // By tag, not instanceof: an element of a frame belongs to that frame's own prototypes.
  const tag = Object.getOwnPropertyDescriptor(Element.prototype, 'tagName').get.call(el);
  const proto = tag === 'INPUT' ? HTMLInputElement.prototype
      : tag === 'TEXTAREA' ? HTMLTextAreaElement.prototype
      : tag === 'SELECT' ? HTMLSelectElement.prototype : null;
  const property = proto && Object.getOwnPropertyDescriptor(proto, 'value');
  // Pages that enable their button on a key (keyup) hear one, as they would from a user.
  const typed = tag === 'TEXTAREA' || (tag === 'INPUT' &&
      !['checkbox', 'radio', 'hidden', 'submit', 'button', 'reset', 'image', 'file'].includes(el.type));
  const last = value.length > 0 ? value[value.length - 1] : '';
  const key = (type) => new KeyboardEvent(type, { key: last, bubbles: true, composed: true, cancelable: true });
  if (typed) {
    el.dispatchEvent(key('keydown'));
    el.dispatchEvent(key('keypress'));
  }
  if (property && property.set)
    property.set.call(el, value);
  else
    el.value = value;
  el.dispatchEvent(new InputEvent('input', { bubbles: true, composed: true, inputType: 'insertReplacementText' }));
  if (typed)
    el.dispatchEvent(key('keyup'));
  el.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
})JS";

    // A click changes a check box or radio button as the user's click would, with its events;
    // where the click does not give the state asked for (a radio button cannot be cleared by
    // clicking, a page may refuse the click), the state is set directly.
    static constexpr const char* SetChecked = R"JS(function (checked) {
  const el = this;
  if (el.checked === checked)
    return true;
  el.click();
  if (el.checked !== checked) {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'checked').set.call(el, checked);
    el.dispatchEvent(new Event('input', { bubbles: true, composed: true }));
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }
  return el.checked === checked;
})JS";

    // Brings the element into view; returns the viewport point at its centre when a click there
    // reaches the element, null when it has no box or something else covers it.
    static constexpr const char* ClickPoint = R"JS(function () {
  const el = this;
  if (!el.isConnected)
    return null;
  el.scrollIntoView({ block: 'center', inline: 'center', behavior: 'instant' });
  const box = el.getBoundingClientRect();
  if (box.width <= 0 || box.height <= 0)
    return null;
  const x = box.left + box.width / 2;
  const y = box.top + box.height / 2;
  const hit = document.elementFromPoint(x, y);
  return hit && (hit === el || el.contains(hit)) ? { x: x, y: y } : null;
})JS";

    static constexpr const char* IsConnected = R"JS(function () {
  return Object.getOwnPropertyDescriptor(Node.prototype, 'isConnected').get.call(this);
})JS";

    static constexpr const char* ClickElement = R"JS(function () {
  HTMLElement.prototype.click.call(this);
  return true;
})JS";

    // Sends the form as the user's submit would: with its submit event, validation and the
    // submitting button's name and value. A submitter that does not belong to the form makes
    // requestSubmit throw; then the form is sent plainly.
    static constexpr const char* Submit = R"JS(function (submitter) {
  try {
    if (submitter)
      HTMLFormElement.prototype.requestSubmit.call(this, submitter);
    else
      HTMLFormElement.prototype.requestSubmit.call(this);
    return 'requestSubmit';
  } catch (e) {
    HTMLFormElement.prototype.submit.call(this);
    return 'submit';
  }
})JS";

    // Given SetValue, SetChecked, Submit and the event that tells a document's socket guard of a
    // secret (see SocketGuard), makes the function that fills a form in one call (known: the parts
    // of the page's own addresses, which the socket guard learns with the secret):
    // each step (a kept node with its value; "tick" also ticks the check box, "untick" only clears
    // it) in a task of its own, as separate calls would have it, so that the page's handlers (a
    // framework that renders again after an input event) have run before the next step and
    // before the form goes. The form is submitted only when every value went in. Returns which
    // steps took, whether each watched element was disabled once the values were in (a page may
    // enable its button only on seeing them), and how the form went ("" when it did not).
    static constexpr const char* FillFields =
        R"JS((setValue, setChecked, submit, secretEvent) => async function (steps, submission, watched, known) {
  const reads = globalThis[Symbol.for('quillaby.fields')] || [];
  const kept = (ref) => ref && reads[ref.read - 1] ? reads[ref.read - 1][ref.index] : undefined;
  const nextTask = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => { channel.port1.close(); resolve(); };
    channel.port2.postMessage(null);
  });
  const taken = [];
  for (const step of steps) {
    const el = kept(step);
    let took = false;
    try {
      if (el && step.secret)
        el.ownerDocument.dispatchEvent(new CustomEvent(secretEvent,
            { detail: JSON.stringify({ secret: step.value, known: known || [] }) }));
      if (el && step.kind === 'untick') {
        took = setChecked.call(el, false);
      } else if (el) {
        took = setValue.call(el, step.value);
        if (took && step.kind === 'tick')
          setChecked.call(el, true);
      }
    } catch (e) {
      took = false;
    }
    taken.push(took === true);
    await nextTask();
  }
  const disabled = (watched || []).map((ref) => {
    const el = kept(ref);
    return !el || !el.isConnected || el.disabled === true || el.getAttribute('aria-disabled') === 'true';
  });
  let submitted = '';
  const form = submission ? kept(submission.form) : undefined;
  if (form && steps.every((step, i) => taken[i] || step.kind === 'untick')) {
    const submitter = submission.submitter ? kept(submission.submitter) : undefined;
    try {
      if (!submission.submitter || submitter)
        submitted = submit.call(form, submitter);
    } catch (e) {
      submitted = '';
    }
  }
  return { taken: taken, disabled: disabled, submitted: submitted };
})JS";

    // The page's own world gets no value of ours as script text; the name of the event that hands
    // a secret to a document's socket guard is a fixed word.
    static constexpr const char* SecretEvent = "quillaby-secret";

    // Tells the socket guard of the document and of its frames of its own origin to forget the
    // secrets: the log-on is over.
    static constexpr const char* ForgetSecrets = R"JS((secretEvent) => function () {
  const forget = (doc, depth) => {
    doc.dispatchEvent(new CustomEvent(secretEvent, { detail: JSON.stringify({ forget: true }) }));
    if (depth >= 8)
      return;
    for (const frame of Array.from(Document.prototype.querySelectorAll.call(doc, 'iframe, frame'))) {
      let inner = null;
      try { inner = frame.contentDocument; } catch (e) { inner = null; }
      if (inner)
        forget(inner, depth + 1);
    }
  };
  forget(document, 0);
  return true;
})JS";

    // Run in the page's own world of every document of a guarded window, before its scripts. The
    // browser cannot hold a WebSocket's opening request as it holds the others, so the socket
    // constructor itself refuses an address that carries a secret put into this document, tells
    // the program through the binding named in the call, and throws as a blocked address does.
    // A secret arrives with the event SecretEvent, sent from our own world as the value goes in,
    // with the parts of the page's own addresses; the same event tells it to forget them all when
    // the log-on is over. The document that gets the value learns nothing it will not hold a
    // moment later.
    // The test of the address is the one SecretAddressCheck makes, for UTF-8 only: socket
    // addresses are always written in it. Texts of bytes are held as strings of characters
    // U+0000 to U+00FF, one per byte.
    static constexpr const char* SocketGuard = R"JS((binding, secretEvent) => {
  const key = Symbol.for('quillaby.socketGuard');
  const Native = globalThis.WebSocket;
  if (Object.prototype.hasOwnProperty.call(globalThis, key) || typeof Native !== 'function')
    return;
  Object.defineProperty(globalThis, key, { value: true });
  const Url = URL;
  const construct = Reflect.construct;
  const parse = JSON.parse;
  const report = globalThis[binding];
  const encoder = new TextEncoder();
  const encode = TextEncoder.prototype.encode;
  const decoder = new TextDecoder();
  const decodeBytes = TextDecoder.prototype.decode;
  const fromCharCode = String.fromCharCode;
  const fromCodePoint = String.fromCodePoint;
  const wordCharacter = /^[\p{L}\p{N}]$/u;
  const test = RegExp.prototype.test;
  const depthLimit = 3;
  let spellings = [];
  let known = new Set();
  const bytesOf = (text) => {
    let out = '';
    for (const b of encode.call(encoder, text))
      out += fromCharCode(b);
    return out;
  };
  const isHex = (c) => /^[0-9A-Fa-f]$/.test(c);
  const isWord = (bytes) => {
    if (bytes.length === 1)
      return bytes.charCodeAt(0) < 0x80 && test.call(wordCharacter, bytes);
    const array = new Uint8Array(bytes.length);
    for (let i = 0; i < bytes.length; ++i)
      array[i] = bytes.charCodeAt(i);
    const text = decodeBytes.call(decoder, array);
    return Array.from(text).length === 1 && text !== '\uFFFD' && test.call(wordCharacter, text);
  };
  const wordBefore = (bytes, at) => {
    if (at <= 0)
      return false;
    let start = at - 1;
    while (start > 0 && at - start < 4 && (bytes.charCodeAt(start) & 0xC0) === 0x80)
      --start;
    return isWord(bytes.slice(start, at));
  };
  const wordAfter = (bytes, at) => {
    if (at >= bytes.length)
      return false;
    const lead = bytes.charCodeAt(at);
    return isWord(bytes.slice(at, at + (lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1)));
  };
  // Path segments, and whole query and fragment parameters, known by their section's mark and
  // the part as written.
  const partsOf = (rest) => {
    const parts = [];
    let start = 0;
    let section = '/';
    for (let i = 0; i <= rest.length; ++i) {
      const c = i < rest.length ? rest[i] : '';
      const sectionEnd = i === rest.length || (c === '?' && section === '/') || (c === '#' && section !== '#');
      const separator = sectionEnd || (section === '/' ? c === '/' : (c === '&' || c === ';'));
      if (!separator)
        continue;
      if (i > start)
        parts.push({ start: start, end: i, known: known.has(section + rest.slice(start, i)) });
      start = i + 1;
      if (sectionEnd)
        section = c;
    }
    return parts;
  };
  const unicodeEscape = (text, i) => {
    if (i + 5 >= text.length || text[i] !== '%' || (text[i + 1] !== 'u' && text[i + 1] !== 'U'))
      return -1;
    const digits = text.slice(i + 2, i + 6);
    return /^[0-9A-Fa-f]{4}$/.test(digits) ? parseInt(digits, 16) : -1;
  };
  const escaped = (text, at) => at + 2 < text.length && text[at] === '%' && isHex(text[at + 1]) &&
      isHex(text[at + 2]) ? parseInt(text.slice(at + 1, at + 3), 16) : -1;
  // How many escapes from i on spell one character in UTF-8; 0 when they do not.
  const utf8Escapes = (text, i) => {
    const lead = escaped(text, i);
    const length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
        : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length === 0)
      return 0;
    const sequence = new Uint8Array(length);
    sequence[0] = lead;
    for (let k = 1; k < length; ++k) {
      const next = escaped(text, i + 3 * k);
      if (next < 0x80 || next > 0xBF)
        return 0;
      sequence[k] = next;
    }
    return decodeBytes.call(decoder, sequence).indexOf('\uFFFD') >= 0 ? 0 : length;
  };
  const decoded = (layer, codePoints, plusIsSpace) => {
    const text = layer.bytes;
    const out = { bytes: '', from: [], to: [] };
    const emit = (bytes, first, last) => {
      for (let k = 0; k < bytes.length; ++k) {
        out.bytes += bytes[k];
        out.from.push(layer.from[first]);
        out.to.push(layer.to[last]);
      }
    };
    for (let i = 0; i < text.length;) {
      const c = text[i];
      const value = escaped(text, i);
      if (value >= 0) {
        const sequence = codePoints ? utf8Escapes(text, i) : 0;
        if (sequence > 0) {
          let bytes = '';
          for (let k = 0; k < sequence; ++k)
            bytes += fromCharCode(escaped(text, i + 3 * k));
          emit(bytes, i, i + 3 * sequence - 1);
          i += 3 * sequence;
          continue;
        }
        emit(codePoints ? bytesOf(fromCodePoint(value)) : fromCharCode(value), i, i + 2);
        i += 3;
        continue;
      }
      const point = codePoints ? unicodeEscape(text, i) : -1;
      if (point >= 0) {
        let last = i + 5;
        let whole = point;
        if (whole >= 0xD800 && whole < 0xDC00) {
          const low = unicodeEscape(text, i + 6);
          if (low >= 0xDC00 && low < 0xE000) {
            whole = 0x10000 + ((whole - 0xD800) << 10) + (low - 0xDC00);
            last = i + 11;
          } else {
            whole = 0xFFFD;
          }
        } else if (whole >= 0xDC00 && whole < 0xE000) {
          whole = 0xFFFD;
        }
        emit(bytesOf(fromCodePoint(whole)), i, last);
        i = last + 1;
        continue;
      }
      emit(plusIsSpace && c === '+' ? ' ' : c, i, i);
      ++i;
    }
    return out;
  };
  const layersOf = (text) => {
    const first = { bytes: text, from: [], to: [] };
    for (let i = 0; i < text.length; ++i) {
      first.from.push(i);
      first.to.push(i + 1);
    }
    const layers = [first];
    const seen = new Set([text]);
    let begin = 0;
    for (let depth = 0; depth < depthLimit; ++depth) {
      const end = layers.length;
      for (let i = begin; i < end; ++i) {
        const escapes = layers[i].bytes.indexOf('%') >= 0;
        const plus = layers[i].bytes.indexOf('+') >= 0;
        if (!escapes && !plus)
          continue;
        for (const codePoints of [false, true]) {
          for (const plusIsSpace of [false, true]) {
            if ((codePoints && !escapes) || (plusIsSpace && !plus))
              continue;
            const next = decoded(layers[i], codePoints, plusIsSpace);
            if (seen.has(next.bytes))
              continue;
            seen.add(next.bytes);
            layers.push(next);
          }
        }
      }
      begin = end;
    }
    return layers;
  };
  const carriedIn = (text, parts) => {
    for (const layer of layersOf(text)) {
      for (const spelling of spellings) {
        for (let at = layer.bytes.indexOf(spelling); at >= 0; at = layer.bytes.indexOf(spelling, at + 1)) {
          const end = at + spelling.length;
          if (wordBefore(layer.bytes, at) || wordAfter(layer.bytes, end))
            continue;
          const from = layer.from[at];
          const to = layer.to[end - 1];
          let touchesPart = false;
          let touchesNewPart = false;
          for (const part of parts) {
            if (part.start < to && part.end > from) {
              touchesPart = true;
              touchesNewPart = touchesNewPart || !part.known;
            }
          }
          if (touchesNewPart || !touchesPart)
            return true;
        }
      }
    }
    return false;
  };
  const carries = (address) => {
    if (spellings.length === 0)
      return false;
    let url;
    try { url = new Url(String(address), document.baseURI); } catch (e) { return false; }
    if (url.password !== '' &&
        carriedIn(url.password, [{ start: 0, end: url.password.length, known: known.has('@' + url.password) }]))
      return true;
    const rest = url.pathname + url.search + url.hash;
    return carriedIn(rest, partsOf(rest));
  };
  const guarded = new Proxy(Native, {
    construct(target, args, newTarget) {
      if (args.length > 0 && carries(args[0])) {
        try { (typeof report === 'function' ? report : globalThis[binding])(''); } catch (e) { /* told or not, refused */ }
        throw new DOMException('The address carries a password.', 'SecurityError');
      }
      return construct(target, args, newTarget);
    }
  });
  Object.defineProperty(globalThis, 'WebSocket', { value: guarded, writable: true, configurable: true });
  document.addEventListener(secretEvent, (event) => {
    let told = null;
    try { told = parse(String(event.detail)); } catch (e) { told = null; }
    if (!told)
      return;
    if (told.forget === true) {
      spellings = [];
      known = new Set();
      return;
    }
    if (typeof told.secret === 'string' && told.secret !== '') {
      const spelling = bytesOf(told.secret);
      if (spellings.indexOf(spelling) < 0)
        spellings.push(spelling);
      for (const part of Array.isArray(told.known) ? told.known : [])
        known.add(String(part));
    }
  }, true);
})JS";
};
