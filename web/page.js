// The page around the wasm explorer: the address, the controls, the keys,
// dragging, and the clock driven by the browser's animation frames. Every
// setting, its names and the hint text come from the C++ explorer; nothing
// of the box is known here.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');
  const messages = [];

  function showMessage(text) {
    messages.push(text);
    const line = document.createElement('p');
    line.textContent = text;
    $('messages').appendChild(line);
  }

  // The layers: their address parameters, checkboxes and keys, and their
  // bits in the explorer (normals 1, winding 2, outside 4, view-test 8).
  const layers = [
    { param: 'normals', box: 'layer-normals', key: 'n', bit: 1 },
    { param: 'winding', box: 'layer-winding', key: 'w', bit: 2 },
    { param: 'outside', box: 'layer-outside', key: 'o', bit: 4 },
    { param: 'view-test', box: 'layer-view-test', key: 'v', bit: 8 },
    { param: 'hidden', box: 'layer-hidden', key: 'e', bit: 16 },
    { param: 'wound-wrong', box: 'layer-wound-wrong', key: 'x', bit: 32 },
  ];

  // The faces a student can turn inside out: their checkboxes and keys, and
  // their bits in the explorer's flip setting.
  const faces = ['top', 'bottom', 'front', 'right'].map((name, i) => ({ name, box: 'flip-' + name, bit: 1 << i }));

  // The turning rates the explorer's + and - step through.
  const rates = [1.875, 3.75, 7.5, 15, 30, 60, 120, 240, 480];

  function flag(params, name) {
    if (!params.has(name)) {
      return null;
    }
    const value = params.get(name);
    if (value === '' || value === '1') {
      return true;
    }
    if (value === '0') {
      return false;
    }
    showMessage(name + " '" + value + "' is not 1 or 0 (or nothing, as in ?" + name + ')');
    return null;
  }

  function number(params, name, low, high, what) {
    if (!params.has(name)) {
      return null;
    }
    const text = params.get(name).trim();
    const value = Number(text);
    if (text === '' || !Number.isFinite(value) || value < low || value > high) {
      showMessage(name + " '" + params.get(name) + "' is not " + what);
      return null;
    }
    return value;
  }

  // The engine comes gzipped inside the page, which keeps the page small;
  // the browser inflates it. Emscripten's JavaScript is then run as the
  // script it was written as (it defines createQuelvor), and handed its wasm.
  function inflated(base64) {
    const packed = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    return new Response(stream).arrayBuffer();
  }

  Promise.all([inflated(quelvorEngine.js), inflated(quelvorEngine.wasm)]).then(function (engine) {
    (0, eval)(new TextDecoder().decode(engine[0]));
    return createQuelvor({ wasmBinary: new Uint8Array(engine[1]) });
  }).then(function (engine) {
    const M = engine;
    const UTF8 = (p) => M.UTF8ToString(p);
    const settingCount = M._qv_setting_kinds();
    const settings = [];
    for (let i = 0; i < settingCount; ++i) {
      const names = [];
      for (let k = 0; k < M._qv_setting_count(i); ++k) {
        names.push(UTF8(M._qv_setting_name(i, k)));
      }
      settings.push({ option: UTF8(M._qv_setting_option(i)), label: UTF8(M._qv_setting_label(i)), names: names });
    }

    // The view asked for in the address; a bad value keeps the demo's.
    const params = new URLSearchParams(location.search);
    const embed = flag(params, 'embed') === true;
    const pausedParam = flag(params, 'paused');
    const reducedMotion = window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
    const angle = number(params, 'angle', -Number.MAX_VALUE, Number.MAX_VALUE, 'a number');
    const rate = number(params, 'rate', rates[0], rates[rates.length - 1],
      'a number from ' + rates[0] + ' to ' + rates[rates.length - 1]);
    if (embed) {
      document.body.classList.add('embed');
    }

    // (A browser with WebGL turned off may lack its classes altogether, which
    // the context's creation would trip over.)
    const webgl2 = typeof WebGLRenderingContext !== 'undefined' && typeof WebGL2RenderingContext !== 'undefined';
    if (!webgl2 || !M.ccall('qv_open', 'number', ['string'], ['#picture'])) {
      showMessage('This page needs WebGL 2, which this browser does not offer or has turned off. ' +
        'Try a current Firefox, Chrome, Edge or Safari, with hardware acceleration on.');
      document.body.classList.add('no-webgl');
      return;
    }

    const start = performance.now();
    M._qv_start(angle === null ? 0 : angle, pausedParam === null ? (reducedMotion ? 1 : 0) : (pausedParam ? 1 : 0),
      start);
    if (rate !== null) {
      M._qv_set_rate(rate, start);
    }
    settings.forEach(function (s, i) {
      if (!params.has(s.option)) {
        return;
      }
      const value = params.get(s.option);
      const index = s.names.indexOf(value);
      if (index < 0) {
        showMessage(s.option + " '" + value + "' is not one of " + s.names.join(', '));
      } else {
        M._qv_set_setting(i, index);
      }
    });
    if (params.has('flip')) {
      const flip = M.ccall('qv_parse_flip', 'number', ['string'], [params.get('flip')]);
      if (flip < 0) {
        showMessage("flip '" + params.get('flip') + "' is not none or a list of top, bottom, front, right, " +
          'each at most once');
      } else {
        M._qv_set_flip(flip);
      }
    }
    let layerBits = 0;
    for (const layer of layers) {
      if (flag(params, layer.param) === true) {
        layerBits |= layer.bit;
      }
    }
    M._qv_set_layers(layerBits);
    if (params.has('colour')) {
      const colour = params.get('colour');
      if (colour === 'sides' || colour === 'faces') {
        M._qv_set_colour_sides(colour === 'sides' ? 1 : 0);
      } else {
        showMessage("colour '" + colour + "' is not one of faces, sides");
      }
    }

    // The sample models, by their names without .obj.
    const samples = [];
    for (let i = 0; i < M._qv_sample_count(); ++i) {
      samples.push({ file: UTF8(M._qv_sample_name(i)), what: UTF8(M._qv_sample_what(i)) });
      samples[i].name = samples[i].file.replace(/\.obj$/, '');
    }
    // What was opened last: a sample (its index) or a file of the student's.
    let opened = null;
    // In embed mode the picture comes alone; h brings the text back.
    if (embed) {
      M._qv_key('h'.charCodeAt(0), start);
    }

    // The controls, made from the explorer's own settings and names.
    const selects = settings.map(function (s, i) {
      const label = document.createElement('label');
      label.textContent = s.label.charAt(0).toUpperCase() + s.label.slice(1) + ' ';
      const select = document.createElement('select');
      select.id = 'setting-' + s.option;
      s.names.forEach(function (name) {
        const option = document.createElement('option');
        option.value = name;
        option.textContent = name;
        select.appendChild(option);
      });
      select.addEventListener('change', function () {
        M._qv_set_setting(i, s.names.indexOf(select.value));
        changed();
      });
      label.appendChild(select);
      $('settings').appendChild(label);
      return select;
    });
    rates.forEach(function (r) {
      const option = document.createElement('option');
      option.value = String(r);
      option.textContent = r + '\u00b0/s';
      $('rate').appendChild(option);
    });

    let frameRequest = 0;
    let lastAddress = 0;
    let lastWords = -Infinity;
    let lastHint = -Infinity;

    function address() {
      const out = new URLSearchParams();
      out.set('angle', String(M._qv_angle()));
      if (M._qv_paused()) {
        out.set('paused', '');
      }
      settings.forEach(function (s, i) {
        const index = M._qv_setting(i);
        if (index !== 0) {
          out.set(s.option, s.names[index]);
        }
      });
      if (M._qv_rate() !== 30) {
        out.set('rate', String(M._qv_rate()));
      }
      if (M._qv_flip() !== 0) {
        out.set('flip', UTF8(M._qv_flip_names(M._qv_flip())));
      }
      for (const layer of layers) {
        if (M._qv_layers() & layer.bit) {
          out.set(layer.param, '');
        }
      }
      if (M._qv_colour_sides()) {
        out.set('colour', 'sides');
      }
      if (opened && opened.sample !== undefined && UTF8(M._qv_model_name()) !== '') {
        out.set('model', samples[opened.sample].name);
      }
      if (embed) {
        out.set('embed', '');
      }
      return out.toString().replace(/=(?=&|$)/g, '');
    }

    function linkHere() {
      return location.href.split(/[?#]/)[0] + '?' + address();
    }

    // The address follows the view, without new history entries.
    function updateAddress(now) {
      lastAddress = now;
      try {
        history.replaceState(null, '', '?' + address());
      } catch (e) {
        // A page shown from some file:// frames may not change its address.
      }
    }

    function showState() {
      const paused = M._qv_paused() === 1;
      const angleNow = M._qv_angle();
      $('pause').textContent = paused ? 'Resume' : 'Pause';
      if (document.activeElement !== $('angle')) {
        $('angle').value = String(angleNow);
      }
      $('rate').value = String(M._qv_rate());
      selects.forEach(function (select, i) {
        select.value = settings[i].names[M._qv_setting(i)];
      });
      for (const layer of layers) {
        $(layer.box).checked = (M._qv_layers() & layer.bit) !== 0;
      }
      for (const face of faces) {
        $(face.box).checked = (M._qv_flip() & face.bit) !== 0;
      }
      $('colour-sides').checked = M._qv_colour_sides() === 1;
      const shownModel = UTF8(M._qv_model_name());
      $('model-sample').value = shownModel === '' || !opened ? '' : (opened.sample !== undefined ?
        String(opened.sample) : 'own');
      for (const button of $('report-turn').querySelectorAll('button')) {
        button.setAttribute('aria-pressed', String(Number(button.dataset.line) === M._qv_picked()));
      }
      // What the picture shows, in words: at once when paused or changed,
      // at most once a second while turning, so that a screen reader is
      // not flooded.
      const now = performance.now();
      if (paused || now - lastWords >= 1000) {
        lastWords = now;
        const words = UTF8(M._qv_describe(canvas.width, canvas.height));
        if ($('description').textContent !== words) {
          $('description').textContent = words;
          canvas.setAttribute('aria-label', words);
        }
      }
      // The hint counts a model's faces culled now: worked out at most four
      // times a second while turning (a large model's every face each frame
      // would cost frames), at once when paused or changed.
      if (paused || now - lastHint >= 250) {
        lastHint = now;
        $('hint').textContent = UTF8(M._qv_hint());
      }
      const overlay = $('overlay');
      overlay.hidden = !M._qv_overlay();
      const named = settings.map((s, i) => s.label + ' ' + s.names[M._qv_setting(i)]);
      overlay.textContent = angleNow.toFixed(2) + '\u00b0, ' + (paused ? 'paused' : M._qv_rate() + '\u00b0/s') +
        '\n' + named.slice(0, 2).join(', ') + '\n' + named.slice(2).join(', ') +
        (M._qv_flip() ? '\nflipped: ' + UTF8(M._qv_flip_names(M._qv_flip())) : '') +
        (shownModel !== '' ? '\nmodel: ' + shownModel : '');
    }

    // The drawing buffer: the picture's CSS size times the pixel ratio.
    function fitCanvas() {
      const box = canvas.getBoundingClientRect();
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(box.width * ratio));
      const height = Math.max(1, Math.round(box.height * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
    }

    // On a page at least 800 pixels wide the outside view is a panel of its
    // own beside the picture: drawn alone into the canvas first, copied into
    // the panel, then the picture drawn over it without the inset.
    const panel = $('outside-panel');
    function drawPanel(now) {
      const wanted = !embed && window.innerWidth >= 800 && (M._qv_layers() & 4) !== 0;
      M._qv_set_outside_panel(wanted ? 1 : 0);
      panel.hidden = !wanted;
      if (!wanted) {
        return;
      }
      const ratio = window.devicePixelRatio || 1;
      const side = Math.max(1, Math.round(panel.getBoundingClientRect().width * ratio));
      if (panel.width !== side || panel.height !== side) {
        panel.width = side;
        panel.height = side;
      }
      M._qv_draw_outside(now, canvas.width, canvas.height);
      const square = Math.min(canvas.width, canvas.height);
      panel.getContext('2d').drawImage(canvas, (canvas.width - square) / 2, (canvas.height - square) / 2, square,
        square, 0, 0, side, side);
    }

    let drawn = false;
    function draw(now) {
      fitCanvas();
      drawPanel(now);
      const wait = M._qv_draw(now, canvas.width, canvas.height);
      showState();
      if (!drawn) {
        drawn = true;
        performance.mark('quelvor-first-frame'); // for the benchmark
      }
      return wait;
    }

    // Turning: one frame per animation frame, the angle from its
    // timestamp. Paused: no animation frames at all, a frame drawn only
    // when something changes.
    function onFrame(now) {
      frameRequest = 0;
      draw(now);
      if (!M._qv_paused()) {
        frameRequest = requestAnimationFrame(onFrame);
        if (now - lastAddress > 1000) {
          updateAddress(now);
        }
      }
    }

    function changed() {
      const now = performance.now();
      lastWords = -Infinity; // a change is read out at once
      lastHint = -Infinity;
      if (M._qv_paused()) {
        if (frameRequest) {
          cancelAnimationFrame(frameRequest);
          frameRequest = 0;
        }
        draw(now);
      } else if (!frameRequest) {
        frameRequest = requestAnimationFrame(onFrame);
      }
      updateAddress(now);
    }

    function key(character) {
      if (M._qv_key(character.charCodeAt(0), performance.now())) {
        changed();
      }
    }

    function arrow(which) {
      M._qv_arrow(which, performance.now());
      changed();
    }

    $('pause').addEventListener('click', () => key(' '));
    $('back').addEventListener('click', () => arrow(0));
    $('forward').addEventListener('click', () => arrow(1));
    $('reset').addEventListener('click', () => key('r'));
    $('rate').addEventListener('change', function () {
      M._qv_set_rate(Number($('rate').value), performance.now());
      changed();
    });
    $('angle').addEventListener('change', function () {
      const value = Number($('angle').value);
      if ($('angle').value.trim() !== '' && Number.isFinite(value)) {
        M._qv_start(value, M._qv_paused(), performance.now());
      }
      changed();
    });
    for (const layer of layers) {
      $(layer.box).addEventListener('change', function () {
        const bits = M._qv_layers();
        M._qv_set_layers($(layer.box).checked ? bits | layer.bit : bits & ~layer.bit);
        changed();
      });
    }
    for (const face of faces) {
      $(face.box).addEventListener('change', function () {
        const bits = M._qv_flip();
        M._qv_set_flip($(face.box).checked ? bits | face.bit : bits & ~face.bit);
        changed();
      });
    }
    // The picture as a PNG named after what it shows, at the drawing
    // buffer's size, with the layers and, when shown, the text over it.
    function fileName() {
      const parts = ['quelvor', String(M._qv_angle()) + 'deg'];
      settings.forEach(function (s, i) {
        const index = M._qv_setting(i);
        if (index !== 0) {
          parts.push(s.option, s.names[index]);
        }
      });
      if (M._qv_flip() !== 0) {
        parts.push('flip', UTF8(M._qv_flip_names(M._qv_flip())).replace(/,/g, '-'));
      }
      if (M._qv_colour_sides()) {
        parts.push('colour', 'sides');
      }
      const shown = UTF8(M._qv_model_name());
      if (shown !== '') {
        parts.push('model', shown.replace(/\.obj$/i, '').replace(/[^A-Za-z0-9_.-]+/g, '_'));
      }
      return parts.join('-') + '.png';
    }

    function savePicture() {
      const out = document.createElement('canvas');
      out.width = canvas.width;
      out.height = canvas.height;
      const g = out.getContext('2d');
      g.drawImage(canvas, 0, 0);
      const overlay = $('overlay');
      if (!overlay.hidden) {
        // The text as the page shows it, in drawing-buffer pixels.
        const scale = canvas.width / canvas.getBoundingClientRect().width;
        const style = getComputedStyle(overlay);
        const size = parseFloat(style.fontSize) * scale;
        g.font = size + 'px ' + style.fontFamily;
        g.fillStyle = '#fff';
        g.shadowColor = '#000';
        g.shadowBlur = 3 * scale;
        g.textBaseline = 'top';
        overlay.textContent.split('\n').forEach(function (line, i) {
          g.fillText(line, overlay.offsetLeft * scale, overlay.offsetTop * scale + i * size * 1.3);
        });
      }
      out.toBlob(function (blob) {
        const link = document.createElement('a');
        link.href = URL.createObjectURL(blob);
        link.download = fileName();
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      }, 'image/png');
    }
    $('save').addEventListener('click', savePicture);

    $('copy').addEventListener('click', function () {
      const link = linkHere();
      // A student's own file is not put into the address; say so.
      $('link-note').hidden = !(opened && opened.sample === undefined && UTF8(M._qv_model_name()) !== '');
      const field = $('link');
      field.value = link;
      field.hidden = false;
      field.select();
      if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(link).then(function () {
          $('copy').textContent = 'Link copied';
        }, function () {
          $('copy').textContent = 'Copy link';
        });
      }
    });

    // The explorer's keys, wherever the focus is but in a field.
    const arrows = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3 };
    const characters = new Set([' ', '+', '-', 'c', 'f', 'd', 's', 'p', 'h', 'r', 'n', 'w', 'o', 'v', 'e', 'x', 'b', 'm',
      '1', '2', '3', '4']);
    document.addEventListener('keydown', function (event) {
      const target = event.target;
      const tag = target && target.tagName;
      if (event.ctrlKey || event.metaKey || event.altKey || tag === 'INPUT' || tag === 'SELECT' ||
        tag === 'TEXTAREA') {
        return;
      }
      if (tag === 'BUTTON' && (event.key === ' ' || event.key === 'Enter')) {
        return; // the button's own click
      }
      if (event.key in arrows) {
        event.preventDefault();
        arrow(arrows[event.key]);
      } else if (characters.has(event.key)) {
        event.preventDefault();
        key(event.key);
      }
    });

    // Dragging with a mouse or a finger turns the view. A press that does
    // not move is no drag, and changes nothing.
    let drag = null;
    canvas.addEventListener('pointerdown', function (event) {
      drag = { id: event.pointerId, x: event.clientX, y: event.clientY, moved: false };
      canvas.setPointerCapture(event.pointerId);
      canvas.focus({ preventScroll: true });
    });
    canvas.addEventListener('pointermove', function (event) {
      if (!drag || drag.id !== event.pointerId) {
        return;
      }
      const dx = Math.round(event.clientX - drag.x);
      const dy = Math.round(event.clientY - drag.y);
      if (!drag.moved && Math.abs(dx) + Math.abs(dy) < 3) {
        return;
      }
      drag.moved = true;
      if (dx !== 0 || dy !== 0) {
        M._qv_drag(dx, dy);
        drag.x += dx;
        drag.y += dy;
        changed();
      }
    });
    const endDrag = function (event) {
      if (drag && drag.id === event.pointerId) {
        drag = null;
      }
    };
    canvas.addEventListener('pointerup', endDrag);
    canvas.addEventListener('pointercancel', endDrag);

    $('colour-sides').addEventListener('change', function () {
      M._qv_set_colour_sides($('colour-sides').checked ? 1 : 0);
      changed();
    });

    // A model: a sample from the menu or the address, or the student's own
    // file from the file input or dropped onto the picture. The engine
    // reads it as quelvor-winding does; the report says what it found.
    function withBytes(bytes, use) {
      const pointer = M._malloc(bytes.length + 1);
      M.HEAPU8.set(bytes, pointer);
      M.HEAPU8[pointer + bytes.length] = 0;
      try {
        return use(pointer);
      } finally {
        M._free(pointer);
      }
    }

    function listItem(list, text, className) {
      const item = document.createElement('li');
      item.textContent = text;
      if (className) {
        item.className = className;
      }
      list.appendChild(item);
      return item;
    }

    function showReport(report, materialsGiven) {
      $('report').hidden = false;
      for (const id of ['report-errors', 'report-turn', 'report-parts', 'report-warnings']) {
        $(id).textContent = '';
      }
      $('report-title').textContent = report.name + (report.ok ? '' : ': not opened');
      $('report-summary').textContent = '';
      $('report-turn-intro').textContent = '';
      $('report-note').textContent = '';
      if (!report.ok) {
        // The lines as quelvor-winding prints them; what was shown stays.
        for (const line of report.lines) {
          listItem($('report-errors'), line);
          if (embed) {
            showMessage(line);
          }
        }
        $('report-summary').textContent = UTF8(M._qv_model_name()) === '' ? 'The box is shown instead.' :
          'The model before it is still shown.';
        return;
      }
      $('report-summary').textContent = report.lines[report.lines.length - 1];
      if (report.turnCount > 0) {
        $('report-turn-intro').textContent = report.turnCount === 1 ?
          'The face wound against its neighbours, by its line in the file (pick it to outline it):' :
          'The ' + report.turnCount + ' faces wound against their neighbours, by their lines in the file ' +
          '(pick one to outline it)' + (report.turnCount > report.turn.length ? ', the first ' +
            report.turn.length + ':' : ':');
      }
      for (const line of report.turn) {
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.line = String(line);
        button.textContent = 'line ' + line;
        button.addEventListener('click', function () {
          // The face outlined, with the layer that shows the faces wound wrong.
          M._qv_pick(M._qv_picked() === line ? 0 : line);
          M._qv_set_layers(M._qv_layers() | 32);
          changed();
        });
        listItem($('report-turn'), '').appendChild(button);
      }
      report.parts.forEach(function (part, i) {
        listItem($('report-parts'), 'Part ' + (i + 1) + ': ' + part.faces + (part.faces === 1 ? ' face, ' : ' faces, ') +
          (part.closed ? 'closed' : 'open') + (part.orientable ? '' : ', one-sided: it cannot be wound one way') +
          (part.turned ? ', ' + part.turned + ' to turn' : ''));
      });
      if (report.partCount > report.parts.length) {
        listItem($('report-parts'), 'and ' + (report.partCount - report.parts.length) + ' more parts');
      }
      report.findings.forEach(function (finding, i) {
        if (!finding.error) {
          listItem($('report-warnings'), report.lines[i]);
        }
      });
      if (materialsGiven) {
        $('report-note').textContent = 'The fixed model names the same materials: the .mtl file needs no change. ' +
          'Keep it beside the fixed model.';
      }
    }

    function openModel(name, bytes, materials) {
      const ok = withBytes(bytes, function (text) {
        return withBytes(materials || new Uint8Array(0), function (library) {
          return M.ccall('qv_open_model', 'number', ['number', 'number', 'string', 'number', 'number', 'number'],
            [text, bytes.length, name, library, materials ? materials.length : 0, materials ? 1 : 0]);
        });
      });
      if (ok) {
        opened = { name: name };
        ownOption.textContent = name + ' (your own)';
        ownOption.hidden = false;
      }
      showOpened(ok === 1, Boolean(materials));
      return ok === 1;
    }

    function openSample(index) {
      M._qv_open_sample(index);
      ownOption.hidden = true; // a sample takes its place
      opened = { sample: index, name: samples[index].file };
      showOpened(true, false);
    }

    // A model opened, a file or a sample: when it was read, no face picked
    // yet and its fixed file ready to download; its report; the picture.
    function showOpened(ok, withMaterials) {
      if (ok) {
        M._qv_pick(0);
        $('download-fixed').disabled = false;
      }
      showReport(JSON.parse(UTF8(M._qv_report())), withMaterials);
      performance.mark('quelvor-model-report'); // for the benchmark
      changed();
      performance.mark('quelvor-model-drawn'); // when paused; a frame is asked for when not
    }

    samples.forEach(function (sample, i) {
      const option = document.createElement('option');
      option.value = String(i);
      option.textContent = sample.name + ' (' + sample.what + ')';
      $('model-sample').appendChild(option);
    });
    // The student's own model, once opened, is in the menu too.
    const ownOption = document.createElement('option');
    ownOption.value = 'own';
    ownOption.hidden = true;
    $('model-sample').insertBefore(ownOption, $('model-sample').options[1]);
    $('model-sample').addEventListener('change', function () {
      const value = $('model-sample').value;
      if (value === '') {
        M._qv_show_box();
        changed();
      } else if (value === 'own') {
        M._qv_show_model();
        changed();
      } else {
        openSample(Number(value));
      }
    });

    // An .obj among the files, and an .mtl if one came with it.
    function openFiles(files) {
      const list = Array.from(files || []);
      const model = list.find((f) => /\.obj$/i.test(f.name));
      const library = list.find((f) => /\.mtl$/i.test(f.name));
      if (!model) {
        if (list.length > 0) {
          showMessage('Open a model: choose an .obj file (and, if it has one, its .mtl file); got ' +
            list.map((f) => f.name).join(', '));
        }
        return Promise.resolve(false);
      }
      return Promise.all([model.arrayBuffer(), library ? library.arrayBuffer() : null]).then(function (read) {
        return openModel(model.name, new Uint8Array(read[0]), read[1] ? new Uint8Array(read[1]) : null);
      }, function (error) {
        showMessage('Could not read ' + model.name + ': ' + error);
        return false;
      });
    }
    $('model-file').addEventListener('change', function () {
      openFiles($('model-file').files).then(function () {
        $('model-file').value = ''; // the same file again is a change too
      });
    });

    // Dropped onto the picture, in embed mode too.
    const pictureBox = $('picture-box');
    pictureBox.addEventListener('dragover', function (event) {
      event.preventDefault();
      event.dataTransfer.dropEffect = 'copy';
      pictureBox.classList.add('dropping');
    });
    pictureBox.addEventListener('dragleave', () => pictureBox.classList.remove('dropping'));
    pictureBox.addEventListener('drop', function (event) {
      event.preventDefault();
      pictureBox.classList.remove('dropping');
      openFiles(event.dataTransfer.files);
    });

    // The model opened last with its faces wound wrong turned: the bytes
    // quelvor-winding --fix writes, named NAME-fixed.obj.
    $('download-fixed').addEventListener('click', function () {
      if (!opened) {
        return;
      }
      const pointer = M._qv_fixed_model();
      const bytes = M.HEAPU8.slice(pointer, pointer + M._qv_fixed_size());
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'model/obj' }));
      link.download = opened.name.replace(/\.obj$/i, '') + '-fixed.obj';
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    });

    if (params.has('model')) {
      const index = samples.findIndex((sample) => sample.name === params.get('model'));
      if (index < 0) {
        showMessage("model '" + params.get('model') + "' is not one of " + samples.map((x) => x.name).join(', ') +
          ' (a model of your own opens with Open a model, or dropped onto the picture)');
      } else {
        openSample(index);
      }
    }

    window.addEventListener('resize', function () {
      if (M._qv_paused()) {
        draw(performance.now());
      }
    });

    document.body.classList.add('ready');
    changed();
  }).catch(function (error) {
    showMessage('The page could not start: ' + error);
  });
})();
