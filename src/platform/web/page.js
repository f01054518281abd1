// page.js -- the page around the program (put at the head of index.js): its
// console lines, the canvas, the buttons, the sound and the storage. The
// program calls in through quarvelPage.
var quarvelPage = (function () {
  var consoleText = document.getElementById('console');
  var stage = document.getElementById('stage');
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var source = document.createElement('canvas');  // the 320 x 200 screen itself
  source.width = 320;
  source.height = 200;
  var sourceContext = source.getContext('2d');
  var sharp = document.createElement('canvas');   // its whole multiple, for sharp scaling
  var sharpContext = sharp.getContext('2d');
  var readout = document.createElement('canvas');  // the flight's frame-rate readout, in screen pixels
  var readoutContext = readout.getContext('2d');
  var audio = null;
  var scripted = /[?&](clock|keys)=/.test(location.search);
  // How long the page waits for IndexedDB before it starts without it.
  var STORAGE_PATIENCE_MILLISECONDS = 700;
  var storageWaiting = false;
  // While it waits: the pictures saved, by name, to be kept when it answers.
  var meanwhile = {};
  function keepMeanwhile() {
    FS.readdir('/pictures').forEach(function (name) {
      var path = '/pictures/' + name;
      if (name !== '.' && name !== '..' && FS.isFile(FS.stat(path).mode))
        meanwhile[name] = FS.readFile(path);
    });
  }

  // While the browser's storage does not answer, the notice line says so
  // whenever it has nothing else to say.
  var storageNotice = '';
  // A notice longer than its line shows whole as the line's tooltip.
  function notice(text) {
    var line = document.getElementById('notice');
    line.textContent = text || storageNotice;
    line.title = line.textContent;
  }

  function offerBlob(blob, name) {
    var link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function () { URL.revokeObjectURL(link.href); }, 10000);
  }

  function toHex(buffer) {
    return Array.from(new Uint8Array(buffer), function (b) { return b.toString(16).padStart(2, '0'); }).join('');
  }

  function resized() {
    if (typeof Module._webRedraw === 'function' && Module.calledRun)
      Module._webRedraw();
  }
  window.addEventListener('resize', resized);
  document.addEventListener('fullscreenchange', resized);

  function focusScreen() { canvas.focus({ preventScroll: true }); }
  canvas.addEventListener('click', focusScreen);
  stage.addEventListener('click', focusScreen);

  document.getElementById('fullscreen').addEventListener('click', function () { page.toggleFullscreen(); focusScreen(); });
  [['png', 0], ['png43', 1], ['raw', 2]].forEach(function (button) {
    document.getElementById(button[0]).addEventListener('click', function () {
      notice('');
      Module._webDownloadPicture(button[1]);
      focusScreen();
    });
  });
  // A .RAW from the user's computer, by the Open button or dropped on the
  // page: stored under its name and shown as L shows it.
  function openFile(file) {
    notice('');
    file.arrayBuffer().then(function (buffer) {
      var bytes = new Uint8Array(buffer);
      var data = Module._malloc(Math.max(bytes.length, 1));
      var name = Module._malloc(lengthBytesUTF8(file.name) + 1);
      HEAPU8.set(bytes, data);
      stringToUTF8(file.name, name, lengthBytesUTF8(file.name) + 1);
      Module._webOpenPicture(data, bytes.length, name);
      Module._free(data);
      Module._free(name);
      focusScreen();
    });
  }
  document.getElementById('open').addEventListener('change', function (event) {
    var file = event.target.files[0];
    event.target.value = '';
    if (file)
      openFile(file);
  });
  function carriesFiles(event) {
    return event.dataTransfer && Array.prototype.indexOf.call(event.dataTransfer.types, 'Files') >= 0;
  }
  document.addEventListener('dragover', function (event) {
    if (!carriesFiles(event))
      return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  });
  document.addEventListener('drop', function (event) {
    if (!carriesFiles(event))
      return;
    event.preventDefault();
    if (event.dataTransfer.files.length > 0 && Module.calledRun)
      openFile(event.dataTransfer.files[0]);
  });
  document.getElementById('again').addEventListener('click', function () { location.reload(); });

  // The on-screen controls: each types what its key would, through the same
  // key table. Shown on touch screens, and on request (remembered).
  var TOUCH_SETTING = 'quarvel-touch-keys';
  function touchWanted() {
    var asked = null;
    try {
      asked = localStorage.getItem(TOUCH_SETTING);
    } catch (e) {}
    if (asked !== null)
      return asked === '1';
    return navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  }
  function showTouch(on) {
    document.body.classList.toggle('touching', on);
    resized();
  }
  showTouch(touchWanted());
  document.getElementById('touch').addEventListener('click', function () {
    var on = !document.body.classList.contains('touching');
    try {
      localStorage.setItem(TOUCH_SETTING, on ? '1' : '0');
    } catch (e) {}
    showTouch(on);
    focusScreen();
  });
  // A held control repeats as a held key does, by time: after a pause, then
  // steadily, each time the program has taken the key before (so that
  // nothing runs on after the thumb lifts).
  var REPEAT_DELAY_MILLISECONDS = 350;
  var REPEAT_MILLISECONDS = 50;
  function press(button) {
    if (Module.calledRun)
      Module.ccall('webPressKey', null, ['string', 'string'], [button.dataset.code, button.dataset.key || '']);
  }
  Array.prototype.forEach.call(document.querySelectorAll('.touch button'), function (button) {
    var timer = 0;
    function release() {
      clearTimeout(timer);
      clearInterval(timer);
      timer = 0;
      button.classList.remove('held');
    }
    button.addEventListener('pointerdown', function (event) {
      event.preventDefault();
      release();
      button.setPointerCapture(event.pointerId);
      button.classList.add('held');
      press(button);
      if (button.dataset.repeat !== undefined) {
        timer = setTimeout(function () {
          timer = setInterval(function () {
            if (Module._webKeysWaiting() === 0)
              press(button);
          }, REPEAT_MILLISECONDS);
        }, REPEAT_DELAY_MILLISECONDS);
      }
    });
    ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (name) {
      button.addEventListener(name, release);
    });
    button.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  });

  // Offline after the first visit (sw.js), registered a moment after the
  // panel is up, so that its fetches do not delay it; a scripted run leaves
  // that to the user's own visits.
  var WORKER_DELAY_MILLISECONDS = 1000;
  function registerWorker() {
    if ('serviceWorker' in navigator && !scripted) {
      setTimeout(function () { navigator.serviceWorker.register('sw.js').catch(function () {}); },
        WORKER_DELAY_MILLISECONDS);
    }
  }

  var page = {
    scripted: scripted,
    // When the graphics first showed and a scripted run finished, in
    // milliseconds from the start of the page's loading (for benchmarks).
    shownAt: null,
    doneAt: null,
    print: function (line) { consoleText.textContent += line + '\n'; },
    hasCanvas: function () { return context !== null && sourceContext !== null; },
    graphics: function (on) {
      if (on && page.shownAt === null) {
        page.shownAt = performance.now();
        registerWorker();
      }
      stage.classList.toggle('shown', on);
      consoleText.style.display = on ? 'none' : '';
      if (on)
        focusScreen();
    },
    // The canvas in device pixels, sized to its box.
    outputSize: function () {
      var ratio = window.devicePixelRatio || 1;
      var width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      var height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      return [width, height];
    },
    // The screen's RGBA bytes into the letterboxed picture: nearest to a whole
    // multiple (sharpWidth x sharpHeight), then smooth to the picture; with no
    // multiple given, nearest all the way.
    draw: function (rgba, x, y, w, h, sharpWidth, sharpHeight) {
      sourceContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), 320, 200), 0, 0);
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
      if (sharpWidth > 0) {
        if (sharp.width !== sharpWidth || sharp.height !== sharpHeight) {
          sharp.width = sharpWidth;
          sharp.height = sharpHeight;
        }
        sharpContext.imageSmoothingEnabled = false;
        sharpContext.drawImage(source, 0, 0, sharpWidth, sharpHeight);
        context.imageSmoothingEnabled = true;
        context.imageSmoothingQuality = 'high';
        context.drawImage(sharp, x, y, w, h);
      } else {
        context.imageSmoothingEnabled = false;
        context.drawImage(source, x, y, w, h);
      }
    },
    // The frame-rate readout's RGBA bytes (width x height screen pixels)
    // over the picture just drawn, at x, y, w, h, nearest as the text cells.
    drawReadout: function (rgba, width, height, x, y, w, h) {
      if (readout.width !== width || readout.height !== height) {
        readout.width = width;
        readout.height = height;
      }
      readoutContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
      context.imageSmoothingEnabled = false;
      context.drawImage(readout, x, y, w, h);
    },
    screenCanvas: source,
    toggleFullscreen: function () {
      if (document.fullscreenElement)
        document.exitFullscreen();
      else if (stage.requestFullscreen)
        stage.requestFullscreen().catch(function () {});
    },
    // Browsers let sound start only after the user did something.
    unlockAudio: function () {
      if (scripted)
        return;
      try {
        if (!audio && window.AudioContext)
          audio = new AudioContext();
        if (audio && audio.state === 'suspended')
          audio.resume().catch(function () {});
      } catch (e) {
        audio = null;
      }
    },
    beep: function (hertz, milliseconds) {
      if (!audio || audio.state !== 'running')
        return;
      var tone = audio.createOscillator();
      var level = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = hertz;
      level.gain.value = 0.1;
      tone.connect(level).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + milliseconds / 1000);
    },
    syncStorage: function () {
      if (storageWaiting) {
        keepMeanwhile();
        return;
      }
      FS.syncfs(false, function (error) {
        if (error)
          notice('The picture could not be written to the browser\'s storage.');
      });
    },
    // A scripted run's result: the pictures in its storage, the screen and
    // the status, then the title that says it is complete.
    report: function (status, screen, error) {
      // Every picture, also one whose name begins with a dot (".RAW").
      var names = FS.readdir('.').filter(function (name) {
        return name !== '.' && name !== '..' && FS.isFile(FS.stat(name).mode);
      }).sort();
      var files = names.map(function (name) { return FS.readFile(name); });
      // The browser hashes only for a secure origin (https, localhost, a file).
      var hashing = window.crypto && crypto.subtle;
      if (!hashing) {
        error = error || 'the page must come from https or localhost to hash its results';
        status = status || 2;
      }
      var sums = files.concat([screen]).map(function (bytes) {
        return hashing ? crypto.subtle.digest('SHA-256', bytes) : new ArrayBuffer(32);
      });
      Promise.all(sums).then(function (digests) {
        var lines = [];
        if (error)
          lines.push('error ' + error);
        names.forEach(function (name, i) { lines.push(name + ' ' + toHex(digests[i])); });
        lines.push('screen ' + toHex(digests[names.length]));
        lines.push('status ' + status);
        var result = document.getElementById('quarvel-result');
        result.textContent = lines.join('\n') + '\n';
        result.classList.add('shown');
        page.doneAt = performance.now();
        document.title = 'quarvel: done';
      });
    },
    ended: function () {
      document.getElementById('ended').classList.add('shown');
      document.body.classList.add('ended');
    },
    offerPng: function (rgba, width, height, name) {
      var image = document.createElement('canvas');
      image.width = width;
      image.height = height;
      image.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(rgba.buffer), width, height), 0, 0);
      image.toBlob(function (blob) { offerBlob(blob, name); }, 'image/png');
    },
    offerFile: function (bytes, name) { offerBlob(new Blob([bytes], { type: 'application/octet-stream' }), name); },
    notice: notice,
    // The remake key: the command (or why there is none) in the notice
    // line, and the command on the clipboard where the browser allows it.
    showRemake: function (line, command) {
      notice(line);
      if (command && navigator.clipboard)
        navigator.clipboard.writeText(command).catch(function () {});
    },
    // The storage before the program starts: the user's pictures from
    // IndexedDB, or nothing at all for a scripted run. Where IndexedDB does
    // not answer (blocked storage, some private windows and embedded views)
    // the program starts without it after a moment, and takes it up if it
    // answers later.
    prepareStorage: function () {
      if (scripted)
        return;
      FS.mkdir('/pictures');
      FS.mount(IDBFS, {}, '/pictures');
      addRunDependency('pictures');
      var started = false;
      function start() {
        if (!started) {
          started = true;
          removeRunDependency('pictures');
        }
      }
      var patience = setTimeout(function () {
        storageWaiting = true;
        storageNotice = 'The browser\'s storage does not answer: pictures are kept only until the page is closed ' +
          '(the download buttons still work).';
        notice('');
        start();
      }, STORAGE_PATIENCE_MILLISECONDS);
      FS.syncfs(true, function (error) {
        clearTimeout(patience);
        var late = storageWaiting;
        storageWaiting = false;
        if (error) {
          storageNotice = 'The browser\'s storage cannot be read: pictures last only until the page closes.';
          notice('');
        } else if (late) {
          // The stored pictures are in; those saved meanwhile win over
          // stored ones of the same name, and are written through.
          Object.keys(meanwhile).forEach(function (name) {
            FS.writeFile('/pictures/' + name, meanwhile[name]);
          });
          meanwhile = {};
          storageNotice = '';
          notice('The browser\'s storage answered: pictures are kept there again.');
          page.syncStorage();
        }
        start();
      });
    },
  };
  return page;
})();

Module.print = quarvelPage.print;
Module.printErr = quarvelPage.print;
Module.preRun = [quarvelPage.prepareStorage];
Module.onAbort = function (what) { quarvelPage.print('quarvel: stopped: ' + what); };
