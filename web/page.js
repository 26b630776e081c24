// The page around the wasm explorer: the address, the controls, the keys,
// dragging, and the clock driven by the browser's animation frames. Every
// setting, its names and the hint text come from the C++ explorer; nothing
// of the box is known here.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const canvas = $('picture');

  // A message under the page; those of a model's opening (fromOpen) go when
  // the next model opens.
  function showMessage(text, fromOpen) {
    const line = document.createElement('p');
    line.textContent = text;
    if (fromOpen) {
      line.className = 'from-open';
    }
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

  const mib = (bytes) => (bytes / 1048576).toFixed(1) + ' MiB';
  const setText = function (element, text) {
    if (element.textContent !== text) {
      element.textContent = text;
    }
  };
  // A model's kind by its name, as its fixed file is named: ".obj", ".stl",
  // ".gltf" or ".glb".
  const extension = (name) => (/\.(stl|gltf|glb)$/i.exec(name) || ['.obj'])[0].toLowerCase();
  const isGltf = (name) => /\.(gltf|glb)$/i.test(name);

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

  // The engine's wasm, decoded by the page's first script (boot.js), is
  // handed to Emscripten's JavaScript, which runs in this same script.
  window.quelvorWasm.then((wasm) => createQuelvor({ wasmBinary: new Uint8Array(wasm) })).then(function (engine) {
    const M = engine;
    // Strings to and from the engine, through memory checked as it is
    // taken: a malloc the browser cannot grow the heap for answers 0.
    const decoder = new TextDecoder();
    const UTF8 = (p) => decoder.decode(M.HEAPU8.subarray(p, M.HEAPU8.indexOf(0, p)));
    // The fixed model's file, NAME-fixed.EXT; after it, those it reads
    // beside it, as the engine named them after it.
    const fixedName = (name) => name.slice(0, name.length - extension(name).length) + '-fixed' + extension(name);
    const fixedFiles = (name) => [fixedName(name)].concat(Array.from({ length: M._qv_fixed_files() - 1 },
      (_, i) => UTF8(M._qv_fixed_name(i + 1))));
    class NoMemory extends Error {}
    function taken(bytes) {
      const pointer = M._malloc(bytes);
      if (!pointer) {
        throw new NoMemory('the browser did not give the page ' + mib(bytes) + ' more memory');
      }
      return pointer;
    }
    // bytes (a Uint8Array, or a string as UTF-8) in the engine's memory,
    // NUL-terminated, for as long as use(pointer, length) runs.
    function withBytes(bytes, use) {
      const data = typeof bytes === 'string' ? new TextEncoder().encode(bytes) : bytes;
      const pointer = taken(data.length + 1);
      M.HEAPU8.set(data, pointer);
      M.HEAPU8[pointer + data.length] = 0;
      try {
        return use(pointer, data.length);
      } finally {
        M._free(pointer);
      }
    }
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
    // The dragged view, "view=YAW,PITCH": degrees across (any number) and
    // up (-90 to 90), as the drag left them, so that a link gives the same
    // picture.
    // "view=depth" (or "view=depth,YAW,PITCH"): the depth buffer as grey.
    let view = null, depthView = false;
    if (params.has('view')) {
      let parts = params.get('view').split(',').map((x) => x.trim());
      const depth = parts[0] === 'depth';
      parts = depth ? parts.slice(1) : parts;
      const numbers = parts.map(Number);
      if (depth && parts.length === 0) {
        depthView = true;
      } else if (parts.length === 2 && parts.every((x) => x !== '') && numbers.every(Number.isFinite) &&
        Math.abs(numbers[1]) <= 90) {
        view = numbers;
        depthView = depth;
      } else {
        showMessage("view '" + params.get('view') + "' is not two numbers, degrees across and up " +
          '(as view=30,-15), the second from -90 to 90; nor depth, alone or before them (view=depth,30,-15)');
      }
    }
    const rate = number(params, 'rate', rates[0], rates[rates.length - 1],
      'a number from ' + rates[0] + ' to ' + rates[rates.length - 1]);
    if (embed) {
      document.body.classList.add('embed');
    }

    // (A browser with WebGL turned off may lack its classes altogether, which
    // the context's creation would trip over.)
    const webgl2 = typeof WebGLRenderingContext !== 'undefined' && typeof WebGL2RenderingContext !== 'undefined';
    if (!webgl2 || !withBytes('#picture', (selector) => M._qv_open(selector))) {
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
    if (view) {
      M._qv_set_view(view[0], view[1]);
    }
    M._qv_set_depth_view(depthView ? 1 : 0);
    if (params.has('flip')) {
      const flip = withBytes(params.get('flip'), (text) => M._qv_parse_flip(text));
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
    // A parameter of two named values, set as 0 and 1.
    function twoWay(name, names, set) {
      if (params.has(name)) {
        const value = params.get(name);
        if (names.includes(value)) {
          set(names.indexOf(value));
        } else {
          showMessage(name + " '" + value + "' is not one of " + names.join(', '));
        }
      }
    }
    twoWay('colour', ['faces', 'sides'], (i) => M._qv_set_colour_sides(i));
    twoWay('mirror', ['none', 'x'], (i) => M._qv_set_mirror(i));
    twoWay('mirrorRule', ['gltf', 'ignore'], (i) => M._qv_set_mirror_rule(i));

    // The sample models, by their names without .obj or .stl.
    const samples = [];
    for (let i = 0; i < M._qv_sample_count(); ++i) {
      samples.push({ file: UTF8(M._qv_sample_name(i)), what: UTF8(M._qv_sample_what(i)) });
      samples[i].name = samples[i].file.replace(/\.(obj|stl)$/, '');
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
    let lastHint = -Infinity;
    // Set when the engine stopped (it ran out of memory): nothing more is
    // asked of it.
    let stopped = false;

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
      const turned = M._qv_view_yaw() !== 0 || M._qv_view_pitch() !== 0;
      if (turned || M._qv_depth_view()) {
        out.set('view', (M._qv_depth_view() ? 'depth' + (turned ? ',' : '') : '') +
          (turned ? M._qv_view_yaw() + ',' + M._qv_view_pitch() : ''));
      }
      if (pick) {
        out.set('why', pick.x + ',' + pick.y);
      }
      for (const layer of layers) {
        if (M._qv_layers() & layer.bit) {
          out.set(layer.param, '');
        }
      }
      if (M._qv_colour_sides()) {
        out.set('colour', 'sides');
      }
      if (M._qv_mirror()) {
        out.set('mirror', 'x');
      }
      if (M._qv_mirror_rule()) {
        out.set('mirrorRule', 'ignore');
      }
      if (opened && opened.sample !== undefined && UTF8(M._qv_model_name()) !== '') {
        out.set('model', samples[opened.sample].name);
      }
      if (embed) {
        out.set('embed', '');
      }
      // (A comma is as good as %2C in an address, and easier to read.)
      return out.toString().replace(/=(?=&|$)/g, '').replace(/%2C/g, ',');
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
      // (Set only when it changes: a button whose text is replaced between
      // a press and its release takes no click in WebKit, and this runs
      // every frame.)
      setText($('pause'), paused ? 'Resume' : 'Pause');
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
      $('depth-view').checked = M._qv_depth_view() === 1;
      $('mirror-x').checked = M._qv_mirror() === 1;
      $('mirror-ignore').checked = M._qv_mirror_rule() === 1;
      const shownModel = UTF8(M._qv_model_name());
      $('model-sample').value = shownModel === '' || !opened ? '' : (opened.sample !== undefined ?
        String(opened.sample) : 'own');
      for (const button of $('report-turn').querySelectorAll('button')) {
        button.setAttribute('aria-pressed', String(Number(button.dataset.line) === M._qv_picked()));
      }
      // What the picture shows, in words, while paused; while it turns the
      // words would be stale at once, and Describe gives them for a moment.
      if (paused) {
        const words = UTF8(M._qv_describe(canvas.width, canvas.height));
        if ($('description').textContent !== words) {
          $('description').textContent = words;
          canvas.setAttribute('aria-label', words);
        }
      } else if (!describedWhileTurning) {
        const turning = 'The box turns at ' + M._qv_rate() + '\u00b0/s: pause it (space) for the picture in words, ' +
          'or press Describe.';
        if ($('description').textContent !== turning) {
          $('description').textContent = turning;
          canvas.setAttribute('aria-label', 'The turning box; drag to turn the view');
        }
      }
      // The hint counts a model's faces culled now: worked out at most four
      // times a second while turning (a large model's every face each frame
      // would cost frames), at once when paused or changed.
      const now = performance.now();
      if (paused || now - lastHint >= 250) {
        lastHint = now;
        $('hint').textContent = UTF8(M._qv_hint());
      }
      if (document.activeElement !== $('view-yaw')) {
        $('view-yaw').value = String(M._qv_view_yaw());
      }
      if (document.activeElement !== $('view-pitch')) {
        $('view-pitch').value = String(M._qv_view_pitch());
      }
      $('overlay-shown').checked = M._qv_overlay() === 1;
      showEmbedPause();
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

    // The pixel picked (a click, a tap, k and the arrows, or why= in the
    // address), by its column and row in the canvas's own pixels from the
    // top left, as Save picture's PNG and quelvor-frames --why count them:
    // marked over the picture, and its story (the engine's account of it)
    // listed beside it, frame by frame; said aloud when it is picked.
    let pick = null;
    let cursor = false; // k: the arrows move the pick (else they keep their meaning)
    let pickText = '';
    function showPick(speak) {
      const text = pick ? UTF8(M._qv_why(pick.x, pick.y, 0)) : '';
      if (pick && text === '') {
        pick = null; // the picture got smaller than the pick
      }
      $('why').hidden = !pick;
      $('why-marker').hidden = !pick;
      if (pick) {
        $('why-marker').style.left = ((pick.x + 0.5) * canvas.clientWidth / canvas.width) + 'px';
        $('why-marker').style.top = ((pick.y + 0.5) * canvas.clientHeight / canvas.height) + 'px';
      }
      if (text !== pickText) {
        pickText = text;
        $('why-list').textContent = '';
        for (const line of text.split('\n').slice(1)) {
          listItem($('why-list'), line);
        }
        $('why').querySelector('h2').textContent = pick ? 'Why this pixel: ' + text.split('\n')[0].replace(/:$/, '') :
          'Why this pixel';
      }
      if (speak && pick) {
        say(text.split('\n').join(' '));
      }
    }
    function pickAt(x, y) {
      pick = x >= 0 && y >= 0 && x < canvas.width && y < canvas.height ? { x: x, y: y } : null;
      cursor = cursor && pick !== null;
      changed();
      const asked = performance.now();
      showPick(true);
      performance.measure('quelvor-why', { start: asked }); // for the benchmark: the story told
    }

    let drawn = false;
    function draw(now) {
      if (stopped) {
        return -1;
      }
      fitCanvas();
      drawPanel(now);
      const wait = M._qv_draw(now, canvas.width, canvas.height);
      showState();
      showPick(false);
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
      if (!stopped && !M._qv_paused()) {
        frameRequest = requestAnimationFrame(onFrame);
        if (now - lastAddress > 1000) {
          updateAddress(now);
        }
      }
    }

    function changed() {
      if (stopped) {
        return;
      }
      const now = performance.now();
      lastHint = -Infinity; // a change is shown at once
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

    // What a student can change, each in a few words, to say what a change
    // did: the live region speaks of these, and never of the turning.
    const layerWords = ['normals', 'winding', 'outside view', 'view-direction test', 'what the depth test hid',
      'faces wound wrong'];
    function snapshot() {
      const paused = M._qv_paused() === 1;
      const out = {
        motion: paused ? 'paused at ' + M._qv_angle() + '\u00b0' : 'turning',
        rate: 'rate ' + M._qv_rate() + '\u00b0/s',
        flip: M._qv_flip() ? 'turned inside out: ' + UTF8(M._qv_flip_names(M._qv_flip())) : 'no face turned inside out',
        colour: M._qv_colour_sides() ? 'coloured by the side shown' : 'coloured by face',
        mirror: M._qv_mirror() ? 'mirrored' : 'not mirrored',
        mirrorRule: M._qv_mirror_rule() ? 'the mirror rule ignored' : 'the mirror rule kept',
        depthView: M._qv_depth_view() ? 'the depth buffer shown as grey' : 'the picture shown',
        view: 'view turned ' + M._qv_view_yaw() + '\u00b0, tilted ' + M._qv_view_pitch() + '\u00b0',
        model: UTF8(M._qv_model_name()) || 'the box',
        overlay: M._qv_overlay() ? 'text over the picture shown' : 'text over the picture hidden',
        picked: M._qv_picked() ? 'line ' + M._qv_picked() + ' outlined' : '',
      };
      settings.forEach(function (setting, i) {
        out['setting' + i] = setting.label + ' ' + setting.names[M._qv_setting(i)];
      });
      layers.forEach(function (layer, i) {
        out[layer.param] = layerWords[i] + ((M._qv_layers() & layer.bit) ? ' on' : ' off');
      });
      return out;
    }

    function say(text) {
      $('said').textContent = text;
    }

    // A student's change: the picture and the address follow, and what
    // changed is said, with the hint that explains it.
    let describedWhileTurning = false;
    function act(change) {
      if (stopped) {
        return;
      }
      const before = snapshot();
      const hintBefore = $('hint').textContent;
      change();
      describedWhileTurning = false;
      changed();
      const after = snapshot();
      const what = Object.keys(after).filter((k) => after[k] !== before[k] && after[k] !== '').map((k) => after[k]);
      // (The hint of a large model counts its faces: worked out once here.
      // Paused, the frame just drawn has it; turning, no frame has yet.)
      const hint = M._qv_paused() ? $('hint').textContent : UTF8(M._qv_hint());
      if (what.length > 0 || hint !== hintBefore) {
        say((what.length > 0 ? what.join('; ') + '. ' : '') + hint);
      }
    }

    function key(character) {
      act(() => M._qv_key(character.charCodeAt(0), performance.now()));
    }

    function arrow(which) {
      act(() => M._qv_arrow(which, performance.now()));
    }

    // Shift with an arrow: the view 5 degrees across or up, as a drag.
    function turnView(dx, dy) {
      act(() => M._qv_set_view(M._qv_view_yaw() + 5 * dx, M._qv_view_pitch() + 5 * dy));
    }

    $('pause').addEventListener('click', () => key(' '));
    $('embed-pause').addEventListener('click', () => key(' '));
    // (A press on it keeps the focus on the picture: WebKit would take the
    // focus from the picture without giving it to the button, and the
    // button, paused, would go before the click came.)
    $('embed-pause').addEventListener('mousedown', (event) => event.preventDefault());
    $('back').addEventListener('click', () => arrow(0));
    $('forward').addEventListener('click', () => arrow(1));
    $('reset').addEventListener('click', () => key('r'));
    $('overlay-shown').addEventListener('change', function () {
      if (($('overlay-shown').checked ? 1 : 0) !== M._qv_overlay()) {
        key('h');
      }
    });
    $('rate').addEventListener('change', function () {
      act(() => M._qv_set_rate(Number($('rate').value), performance.now()));
    });
    $('angle').addEventListener('change', function () {
      const value = Number($('angle').value);
      act(function () {
        if ($('angle').value.trim() !== '' && Number.isFinite(value)) {
          M._qv_start(value, M._qv_paused(), performance.now());
        }
      });
    });
    for (const id of ['view-yaw', 'view-pitch']) {
      $(id).addEventListener('change', function () {
        const yaw = Number($('view-yaw').value), pitch = Number($('view-pitch').value);
        act(function () {
          if ($('view-yaw').value.trim() !== '' && $('view-pitch').value.trim() !== '') {
            M._qv_set_view(yaw, pitch);
          }
        });
      });
    }
    for (const layer of layers) {
      $(layer.box).addEventListener('change', function () {
        const bits = M._qv_layers();
        act(() => M._qv_set_layers($(layer.box).checked ? bits | layer.bit : bits & ~layer.bit));
      });
    }
    for (const face of faces) {
      $(face.box).addEventListener('change', function () {
        const bits = M._qv_flip();
        act(() => M._qv_set_flip($(face.box).checked ? bits | face.bit : bits & ~face.bit));
      });
    }

    // The words on request: while paused they are under the picture
    // already; while turning, they are of the moment asked, and say so.
    $('describe').addEventListener('click', function () {
      if (stopped) {
        return;
      }
      const words = UTF8(M._qv_describe(canvas.width, canvas.height));
      if (!M._qv_paused()) {
        describedWhileTurning = true;
        $('description').textContent = 'At ' + M._qv_angle() + '\u00b0: ' + words;
      }
      say(words);
    });

    // In an embed, a button to pause: shown while it turns, and while
    // paused when the picture has the focus (to resume).
    const pictureBox = $('picture-box');
    function showEmbedPause() {
      const button = $('embed-pause');
      setText(button, M._qv_paused() ? 'Resume' : 'Pause');
      button.hidden = !embed || (M._qv_paused() === 1 && !pictureBox.contains(document.activeElement));
    }
    pictureBox.addEventListener('focusin', showEmbedPause);
    pictureBox.addEventListener('focusout', () => setTimeout(showEmbedPause, 0));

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
      if (M._qv_mirror()) {
        parts.push('mirror', 'x');
      }
      if (M._qv_mirror_rule()) {
        parts.push('mirror-rule', 'ignore');
      }
      const shown = UTF8(M._qv_model_name());
      if (shown !== '') {
        parts.push('model', shown.replace(/\.(obj|stl)$/i, '').replace(/[^A-Za-z0-9_.-]+/g, '_'));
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

    // The explorer's keys, while the picture (or the embed's button over
    // it) has the focus: elsewhere a letter is the control's or the page's
    // own, and space and the arrows scroll the page.
    const arrows = { ArrowLeft: 0, ArrowRight: 1, ArrowUp: 2, ArrowDown: 3 };
    const viewArrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const characters = new Set([' ', '+', '-', 'c', 'f', 'd', 's', 'p', 'h', 'r', 'n', 'w', 'o', 'v', 'e', 'x', 'b', 'm',
      'i', 'u', 'z', '1', '2', '3', '4']);
    pictureBox.addEventListener('keydown', function (event) {
      if (event.ctrlKey || event.metaKey || event.altKey) {
        return;
      }
      if (event.target.tagName === 'BUTTON' && (event.key === ' ' || event.key === 'Enter')) {
        return; // the button's own click
      }
      if (event.key === 'k') {
        // The cursor: at the pixel picked, or in the picture's middle; or
        // away, with the pick.
        event.preventDefault();
        if (cursor) {
          cursor = false;
          pick = null;
          changed();
          showPick(false);
          say('No pixel picked');
        } else {
          cursor = true;
          pickAt(pick ? pick.x : Math.floor(canvas.width / 2), pick ? pick.y : Math.floor(canvas.height / 2));
        }
      } else if (event.key in arrows && cursor) {
        // With a pixel picked the arrows move it, a pixel (Shift: ten).
        event.preventDefault();
        const step = event.shiftKey ? 10 : 1;
        const [dx, dy] = viewArrows[event.key];
        pickAt(Math.min(canvas.width - 1, Math.max(0, pick.x + step * dx)),
          Math.min(canvas.height - 1, Math.max(0, pick.y + step * dy)));
      } else if (event.key in arrows) {
        event.preventDefault();
        if (event.shiftKey) {
          turnView(viewArrows[event.key][0], viewArrows[event.key][1]);
        } else {
          arrow(arrows[event.key]);
        }
      } else if (characters.has(event.key)) {
        event.preventDefault();
        key(event.key);
      }
    });

    // Dragging with a mouse or a finger turns the view. A press that does
    // not move is no drag, and changes nothing; a second finger ends the
    // drag, and two fingers zoom the page (the browser's own pinch).
    let drag = null;
    const pointers = new Set();
    canvas.addEventListener('pointerdown', function (event) {
      pointers.add(event.pointerId);
      if (pointers.size > 1) {
        drag = null;
        return;
      }
      drag = { id: event.pointerId, x: event.clientX, y: event.clientY, moved: false };
      canvas.setPointerCapture(event.pointerId);
      canvas.focus({ preventScroll: true });
    });
    canvas.addEventListener('pointermove', function (event) {
      if (!drag || drag.id !== event.pointerId || pointers.size > 1 || stopped) {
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
    // A press let go where it went down picks the pixel under it.
    const endDrag = function (event) {
      pointers.delete(event.pointerId);
      if (drag && drag.id === event.pointerId) {
        if (drag.moved && !stopped) {
          say(snapshot().view);
        } else if (!stopped && !embed && event.type === 'pointerup') {
          // (Not in an embed, where a click gives the focus and a slide has
          // no room for the story.)
          const box = canvas.getBoundingClientRect();
          pickAt(Math.floor((event.clientX - box.left) * canvas.width / box.width),
            Math.floor((event.clientY - box.top) * canvas.height / box.height));
        }
        drag = null;
      }
    };
    canvas.addEventListener('pointerup', endDrag);
    canvas.addEventListener('pointercancel', endDrag);

    $('colour-sides').addEventListener('change', function () {
      act(() => M._qv_set_colour_sides($('colour-sides').checked ? 1 : 0));
    });
    // A click on the page beside the picture (not on a control, a link or
    // the story itself) takes the pick away.
    document.addEventListener('click', function (event) {
      if (pick && !event.target.closest('#picture-box, #controls, #why, #report, button, a, input, select, label')) {
        cursor = false;
        pick = null;
        changed();
        showPick(false);
      }
    });
    $('depth-view').addEventListener('change', function () {
      act(() => M._qv_set_depth_view($('depth-view').checked ? 1 : 0));
    });
    $('mirror-x').addEventListener('change', function () {
      act(() => M._qv_set_mirror($('mirror-x').checked ? 1 : 0));
    });
    $('mirror-ignore').addEventListener('change', function () {
      act(() => M._qv_set_mirror_rule($('mirror-ignore').checked ? 1 : 0));
    });

    // A model: a sample from the menu or the address, or the student's own
    // file from the file input or dropped onto the picture. The engine
    // reads it as quelvor-winding does; the report says what it found.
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
            showMessage(line, true);
          }
        }
        $('report-summary').textContent = UTF8(M._qv_model_name()) === '' ? 'The box is shown instead.' :
          'The model before it is still shown.';
        return;
      }
      $('report-summary').textContent = report.lines[report.lines.length - 1];
      if (report.turnCount > 0) {
        // Faces to turn: wound against their neighbours, or in a part wound
        // inward as a whole (the parts below say which).
        // By their lines in an OBJ file, by the format's own names in an
        // STL (a binary one has no lines: its facets are named, not picked)
        // and in glTF (named, not picked: a primitive's triangles share its
        // line).
        if (isGltf(report.name)) {
          report.turn = report.turn.map(() => 0);
        }
        const one = report.turnCount === 1;
        const byLines = /^line /.test(report.turnNames[0]) ? (one ? ', by its line' : ', by their lines') +
          ' in the file' : '';
        const pick = report.turn[0] ? ' (pick ' + (one ? 'it' : 'one') + ' to outline it)' : '';
        $('report-turn-intro').textContent = one ? 'The face to turn' + byLines + pick + ':' :
          'The ' + report.turnCount + ' faces to turn' + byLines + pick + (report.turnCount > report.turn.length ?
            ', the first ' + report.turn.length + ':' : ':');
      }
      report.turn.forEach(function (line, i) {
        if (!line) {
          listItem($('report-turn'), report.turnNames[i]);
          return;
        }
        const button = document.createElement('button');
        button.type = 'button';
        button.dataset.line = String(line);
        button.textContent = report.turnNames[i];
        button.addEventListener('click', function () {
          // The face outlined, with the layer that shows the faces wound wrong.
          act(function () {
            M._qv_pick(M._qv_picked() === line ? 0 : line);
            M._qv_set_layers(M._qv_layers() | 32);
          });
        });
        listItem($('report-turn'), '').appendChild(button);
      });
      report.parts.forEach(function (part, i) {
        listItem($('report-parts'), 'Part ' + (i + 1) + ': ' + part.faces + (part.faces === 1 ? ' face, ' : ' faces, ') +
          (part.closed ? 'closed' : 'open') + (part.orientable ? '' : ', one-sided: it cannot be wound one way') +
          (part.closed && part.orientable && part.turned === part.faces ?
            ', wound inward as a whole: every face to turn' : part.turned ? ', ' + part.turned + ' to turn' : ''));
      });
      if (report.partCount > report.parts.length) {
        listItem($('report-parts'), 'and ' + (report.partCount - report.parts.length) + ' more parts');
      }
      report.findings.forEach(function (finding, i) {
        if (!finding.error) {
          listItem($('report-warnings'), report.lines[i]);
        }
      });
      if (report.fixed !== true) {
        $('report-note').textContent = 'No fixed file: ' + report.fixed;
      } else if (M._qv_fixed_files() > 1) {
        // A button for each (one click, one download: a browser may keep
        // only the last of several downloads a click starts).
        const beside = fixedFiles(report.name).slice(1);
        const many = beside.length > 1;
        $('report-note').textContent = 'The fixed model reads its buffer' + (many ? 's' : '') + ' from ' +
          beside.join(', ') + ': download ' + (many ? 'them' : 'it') + ' too, and keep ' + (many ? 'them' : 'it') +
          ' beside the fixed model. ';
        beside.forEach(function (name, i) {
          const button = document.createElement('button');
          button.type = 'button';
          button.className = 'download-beside';
          button.textContent = 'Download ' + name;
          button.addEventListener('click', () => download(i + 1));
          $('report-note').appendChild(button);
        });
      } else if (materialsGiven) {
        $('report-note').textContent = 'The fixed model names the same materials: the .mtl file needs no change. ' +
          'Keep it beside the fixed model.';
      }
    }

    // The largest model the page opens. Reading one takes seconds in which
    // the page cannot answer, and the engine's heap at its height to about
    // 4 bytes for each byte of the file and 300 for each face (a torus of a
    // million triangles, 36 MiB, took it to 358 MiB; four million faces of
    // one triangle, 31 MiB, to 1.1 GiB); beyond this a browser may not give
    // the page the memory, and a phone would seem dead for a minute.
    // quelvor-winding, which has no such limit, is named in the refusal.
    const largestModel = 64 * 1048576;
    const mostFaces = 2000000;
    const heapNeeded = (bytes, counts) => 4 * bytes + 300 * (counts.faces + counts.lines) + 64 * counts.vertices +
      16 * 1048576;
    const limits = 'this page opens models of up to ' + largestModel / 1048576 + ' MiB and ' +
      mostFaces.toLocaleString('en') + ' faces. quelvor-winding checks and fixes a model of any size: ';

    // The faces (f), polylines (l) and vertices (v) of an OBJ file, by
    // the first word of each line, to know before reading it what it needs;
    // of an STL file its facets, by the count a binary one begins with (when
    // its size agrees), else by the lines that begin with "facet".
    // (Lines end at LF, or at CR in a file with no LF at all.) A glTF
    // model's are not counted before it is read: estimated from its bytes
    // and its buffers', a triangle for each 12 (three 32-bit indices, or
    // two 16-bit ones and half a vertex), for the memory it needs.
    function counted(bytes, name, beside) {
      if (isGltf(name)) {
        const faces = Math.ceil(beside.reduce((sum, f) => sum + f.bytes.length, bytes.length) / 12);
        return { faces: faces, lines: 0, vertices: faces, estimated: true };
      }
      const end = bytes.indexOf(10) >= 0 ? 10 : 13;
      const out = { faces: 0, lines: 0, vertices: 0 };
      const stl = /\.stl$/i.test(name);
      if (stl && bytes.length >= 84) {
        const facets = new DataView(bytes.buffer, bytes.byteOffset + 80, 4).getUint32(0, true);
        if (84 + 50 * facets === bytes.length) {
          return { faces: facets, lines: 0, vertices: 3 * facets };
        }
      }
      for (let i = 0; i < bytes.length;) {
        while (bytes[i] === 32 || bytes[i] === 9) {
          ++i;
        }
        if (stl) {
          out.faces += bytes[i] === 102 && bytes[i + 1] === 97 ? 1 : 0; // "fa"
          out.vertices += bytes[i] === 118 && bytes[i + 1] === 101 ? 1 : 0; // "ve"
        } else if (bytes[i + 1] === 32 || bytes[i + 1] === 9) {
          out.faces += bytes[i] === 102 ? 1 : 0;
          out.lines += bytes[i] === 108 ? 1 : 0;
          out.vertices += bytes[i] === 118 ? 1 : 0;
        }
        const next = bytes.indexOf(end, i);
        i = next < 0 ? bytes.length : next + 1;
      }
      return out;
    }
    let openings = 0; // each choice of files counts one: the last one wins
    let reading = 0; // the one whose model the engine holds half opened

    function refused(name, line) {
      showReport({ name: name, ok: false, lines: [line] }, false);
      say(name + ' was not opened: ' + line);
    }

    function showProgress(name, bytes, step) {
      $('report').hidden = false;
      for (const id of ['report-errors', 'report-turn', 'report-parts', 'report-warnings']) {
        $(id).textContent = '';
      }
      for (const id of ['report-summary', 'report-turn-intro', 'report-note']) {
        $(id).textContent = '';
      }
      $('report-title').textContent = 'Opening ' + name + ' (' + mib(bytes) + '): ' + step + '\u2026';
    }

    // A frame painted, so that the step shown is on the screen before the
    // engine takes the next (each of the three can take seconds on a large
    // model, and none of them can be cut: the reader is one call); and the
    // events that came meanwhile (a later choice) handled. A hidden page
    // paints nothing, and goes on after a quarter second.
    const painted = () => new Promise(function (resolve) {
      requestAnimationFrame(() => setTimeout(resolve, 0));
      setTimeout(resolve, 250);
    });

    // The engine stopped half way (a wasm abort: its memory ran out in a
    // step the check before it did not foresee). It is not used again.
    function engineStopped(name, error) {
      stopped = true;
      if (frameRequest) {
        cancelAnimationFrame(frameRequest);
        frameRequest = 0;
      }
      document.body.classList.remove('busy');
      const line = 'The page ran out of memory opening ' + name + ', and its engine stopped (' + error.message +
        '): reload the page to go on. quelvor-winding opens a model of any size.';
      showMessage(line);
      say(line);
    }

    async function openModel(name, bytes, libraries, mine) {
      let text = 0;
      const stale = () => mine !== openings;
      // What this one read goes, unless a later one has read since.
      const giveUp = function () {
        if (reading === mine) {
          M._qv_abandon_model();
        }
      };
      document.body.classList.add('busy');
      try {
        const counts = counted(bytes, name, libraries);
        if (counts.faces > mostFaces && !counts.estimated) {
          refused(name, name + ' has ' + counts.faces.toLocaleString('en') + ' faces: ' + limits +
            'quelvor-winding ' + name + ' --fix fixed' + extension(name));
          return false;
        }
        const libraryBytes = libraries.reduce((sum, l) => sum + l.bytes.length, 0);
        const needed = heapNeeded(bytes.length + libraryBytes, counts);
        if (!M._qv_reserve(needed)) {
          refused(name, name + ' (' + mib(bytes.length) + ', ' + (counts.estimated ? 'some ' : '') +
            counts.faces.toLocaleString('en') + ' faces) needs about ' + mib(needed) + ' of memory to open, and the ' +
            'browser would not give the page that much. quelvor-winding checks and fixes a model of any size.');
          return false;
        }
        M._qv_clear_libraries();
        for (const library of libraries) {
          withBytes(library.name, (n) => withBytes(library.bytes, (b, length) => M._qv_add_library(n, b, length)));
        }
        text = taken(bytes.length + 1);
        M.HEAPU8.set(bytes, text);
        M.HEAPU8[text + bytes.length] = 0;
        showProgress(name, bytes.length, 'reading it, step 1 of 3');
        await painted();
        if (stale()) {
          return false;
        }
        reading = mine;
        if (!withBytes(name, (n) => M._qv_read_model(text, bytes.length, n))) {
          showOpened(false, false);
          say(name + ' was not opened: ' + Array.from($('report-errors').children, (e) => e.textContent).join(' '));
          return false;
        }
        for (const [step, next] of [['finding the faces wound wrong, step 2 of 3', M._qv_analyse_model],
          ['placing it for drawing, step 3 of 3', null]]) {
          showProgress(name, bytes.length, step);
          await painted();
          if (stale()) {
            giveUp();
            return false;
          }
          if (next) {
            next();
          }
        }
        if (!withBytes(fixedName(name), (n) => M._qv_finish_model(text, bytes.length, n))) {
          return false;
        }
        opened = { name: name };
        ownOption.textContent = name + ' (your own)';
        ownOption.hidden = false;
        showOpened(true, libraries.length > 0 && !isGltf(name));
        return true;
      } catch (error) {
        if (error instanceof NoMemory) {
          giveUp();
          refused(name, name + ' (' + mib(bytes.length) + ') could not be opened: ' + error.message +
            '. quelvor-winding checks and fixes a model of any size.');
        } else {
          engineStopped(name, error);
        }
        return false;
      } finally {
        if (text && !stopped) {
          M._free(text);
        }
        if (!stale()) {
          document.body.classList.remove('busy');
        }
      }
    }

    function openSample(index) {
      ++openings; // a file still opening gives way
      reading = openings;
      document.body.classList.remove('busy');
      try {
        M._qv_open_sample(index);
      } catch (error) {
        engineStopped(samples[index].file, error);
        return;
      }
      ownOption.hidden = true; // a sample takes its place
      opened = { sample: index, name: samples[index].file };
      showOpened(true, false);
    }

    // A model opened, a file or a sample: when it was read, no face picked
    // yet and its fixed file ready to download; its report; the picture;
    // and its summary said.
    function showOpened(ok, withMaterials) {
      const report = JSON.parse(UTF8(M._qv_report()));
      if (ok) {
        M._qv_pick(0);
        $('download-fixed').disabled = report.fixed !== true;
      }
      showReport(report, withMaterials);
      performance.mark('quelvor-model-report'); // for the benchmark
      changed();
      performance.mark('quelvor-model-drawn'); // when paused; a frame is asked for when not
      if (ok) {
        say(report.lines[report.lines.length - 1]);
      }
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
        act(() => M._qv_show_box());
      } else if (value === 'own') {
        act(() => M._qv_show_model());
      } else {
        openSample(Number(value));
      }
    });

    // One model among the files (.obj, .stl, .gltf or .glb), and the files
    // that came with it, each offered to the reader under its own name: an
    // OBJ's .mtl files (mtllib a.mtl b.mtl), a glTF model's buffers (each
    // other file, found by the last part of a buffer's uri).
    // The last choice wins: a model still opening gives way to it.
    function openFiles(files) {
      const list = Array.from(files || []);
      const models = list.filter((f) => /\.(obj|stl|gltf|glb)$/i.test(f.name));
      const libraries = models.length === 1 && isGltf(models[0].name) ? list.filter((f) => f !== models[0]) :
        list.filter((f) => /\.mtl$/i.test(f.name));
      if (list.length === 0) {
        return Promise.resolve(false);
      }
      const mine = ++openings;
      document.body.classList.remove('busy'); // of one that gives way
      for (const old of $('messages').querySelectorAll('.from-open')) {
        old.remove(); // of an earlier opening
      }
      if (models.length !== 1) {
        const line = models.length === 0 ? 'Open a model: choose an .obj file (and its .mtl files, if it has any), ' +
          'an .stl file, a .glb file, or a .gltf file (and its buffers\' files, if it has any); got ' +
            list.map((f) => f.name).join(', ') :
          'One model at a time: ' + models.map((f) => f.name).join(' and ') + ' came together; open one of them ' +
            '(with the files it names)';
        showMessage(line, true); // (an alert: read out as it comes)
        return Promise.resolve(false);
      }
      const model = models[0];
      // A glTF model with its buffers' files, counted together.
      const size = isGltf(model.name) ? libraries.reduce((sum, f) => sum + f.size, model.size) : model.size;
      if (size > largestModel) {
        // (Rounded up: a file just over the limit is not "64.0 MiB".)
        refused(model.name, model.name + (size > model.size ? ' and the files with it are ' : ' is ') +
          (Math.ceil(size / 104857.6) / 10).toFixed(1) + ' MiB: ' + limits + 'quelvor-winding ' + model.name +
          ' --fix fixed' + extension(model.name));
        return Promise.resolve(false);
      }
      showProgress(model.name, model.size, 'reading the file');
      say('Opening ' + model.name);
      return Promise.all([model, ...libraries].map((f) => f.arrayBuffer())).then(function (read) {
        if (mine !== openings) {
          return false;
        }
        return openModel(model.name, new Uint8Array(read[0]),
          libraries.map((l, i) => ({ name: l.name, bytes: new Uint8Array(read[i + 1]) })), mine);
      }, function (error) {
        if (mine === openings) {
          refused(model.name, 'Could not read ' + model.name + ': ' + error);
        }
        return false;
      });
    }
    $('model-file').addEventListener('change', function () {
      openFiles($('model-file').files).then(function () {
        $('model-file').value = ''; // the same file again is a change too
      });
    });

    // Dropped onto the picture, in embed mode too.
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
    // quelvor-winding --fix writes, named NAME-fixed.obj (or .stl, .gltf,
    // .glb); from 1, the files it reads beside it (a .gltf's buffers,
    // NAME-fixed.bin), as quelvor-winding --fix NAME-fixed.gltf names them.
    function download(which) {
      if (!opened || stopped) {
        return;
      }
      const types = {
        '.obj': 'model/obj', '.stl': 'model/stl', '.gltf': 'model/gltf+json', '.glb': 'model/gltf-binary',
      };
      const pointer = M._qv_fixed_model(which);
      const bytes = M.HEAPU8.slice(pointer, pointer + M._qv_fixed_size(which));
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {
        type: which === 0 ? types[extension(opened.name)] : 'application/octet-stream' }));
      link.download = fixedFiles(opened.name)[which];
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }
    $('download-fixed').addEventListener('click', () => download(0));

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
      if (!stopped && M._qv_paused()) {
        draw(performance.now());
      }
    });

    document.body.classList.add('ready');
    changed();
    // A pixel's story from the address, once the picture has its size.
    if (params.has('why')) {
      const text = params.get('why').trim();
      const at = /^(\d{1,9}),(\d{1,9})$/.exec(text);
      if (!at) {
        showMessage("why '" + params.get('why') + "' is not two whole numbers X,Y, the column from the left " +
          'and the row from the top');
      } else if (Number(at[1]) >= canvas.width || Number(at[2]) >= canvas.height) {
        showMessage("why '" + text + "' is outside the picture, whose columns run 0 to " + (canvas.width - 1) +
          ' and rows 0 to ' + (canvas.height - 1));
      } else {
        pickAt(Number(at[1]), Number(at[2]));
      }
    }
  }).catch(function (error) {
    showMessage('The page could not start: ' + error);
  });
})();
