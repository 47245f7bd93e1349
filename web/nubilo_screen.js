// The display on the page: where it goes and at what scale, and how a frame gets there. The
// frame is uploaded as it is, 16-bit RGB565, into a WebGL texture and drawn with whole device
// pixels a cell; where WebGL is missing a 2D canvas shows the RGBA the device widened.
'use strict';

self.NubiloScreen = (function () {
  const build = self.NubiloBuild;

  // The display in an area of the page (CSS pixels) at a device-pixel ratio: the largest whole
  // number of device pixels a cell (scale) up to the one asked for, centred on whole device
  // pixels. Cells stay whole: a display larger than the area at one device pixel a cell is shown
  // at that, centred, its edges out of view.
  function layout(area, dpr, width, height, wantedScale) {
    const deviceWidth = Math.max(1, Math.floor(area.width * dpr));
    const deviceHeight = Math.max(1, Math.floor(area.height * dpr));
    const fit = Math.max(1, Math.floor(Math.min(deviceWidth / width, deviceHeight / height)));
    const largest = Math.max(1, Math.round(build.maxZoom * dpr));
    const scale = Math.min(wantedScale > 0 ? wantedScale : largest, largest, fit);
    const backWidth = width * scale;
    const backHeight = height * scale;
    return {
      scale, backWidth, backHeight,
      left: Math.floor((deviceWidth - backWidth) / 2) / dpr, top: Math.floor((deviceHeight - backHeight) / 2) / dpr,
      cssWidth: backWidth / dpr, cssHeight: backHeight / dpr,
    };
  }

  // The display an area holds when the address names none: a desktop shows a cell as one CSS
  // pixel, a touch screen (coarse) as two, so that cells stay visible on a phone's dense screen;
  // zoom (CSS pixels a cell, 0: the page's choice) sets it. Without zoom the scale then grows
  // until the display holds at most the build's cell bound, so that a large screen keeps the
  // step rate. scale: the device pixels a cell chosen (0 where zoom was given).
  function defaultScreen(area, dpr, coarse, zoom) {
    const deviceWidth = Math.floor(area.width * dpr), deviceHeight = Math.floor(area.height * dpr);
    let scale = scaleForZoom(zoom > 0 ? zoom : coarse ? 2 : 1, dpr);
    const side = (d, s) => Math.min(build.maxScreenSide, Math.max(1, Math.floor(d / s)));
    while (zoom <= 0 && side(deviceWidth, scale) * side(deviceHeight, scale) > build.defaultCellBound) ++scale;
    return { width: side(deviceWidth, scale), height: side(deviceHeight, scale), zoom: zoom > 0 ? zoom : 0,
             scale: zoom > 0 ? 0 : scale };
  }

  // Device pixels a cell for a zoom given in CSS pixels: the nearest whole number, at least 1.
  function scaleForZoom(zoom, dpr) {
    return Math.max(1, Math.round(zoom * dpr));
  }

  const vertexShader = `#version 300 es
    void main() {
      vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
      gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
    }`;
  // Each device pixel shows the cell it lies in, widened to 8 bits by the build's tables, so the
  // screen has the screenshots' colours whatever the GPU's own conversion.
  const fragmentShader = `#version 300 es
    precision highp float;
    precision highp int;
    uniform highp sampler2D frame;
    uniform int scale;
    uniform int rows;
    uniform float red[32];
    uniform float green[64];
    uniform float blue[32];
    out vec4 colour;
    void main() {
      ivec2 cell = ivec2(gl_FragCoord.xy) / scale;
      vec3 v = texelFetch(frame, ivec2(cell.x, rows - 1 - cell.y), 0).rgb;
      ivec3 q = ivec3(round(v * vec3(31.0, 63.0, 31.0)));
      colour = vec4(red[q.r], green[q.g], blue[q.b], 1.0);
    }`;

  function glPresenter(canvas, gl) {
    let program = null, texture = null, at = null, width = 0, height = 0, scale = 1, framed = false;
    let view = null;

    function compile(type, source) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    }

    function setUpGl() {
      program = gl.createProgram();
      gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexShader));
      gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentShader));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      const widen = (t) => Float32Array.from(t, (c) => c / 255);
      gl.uniform1fv(gl.getUniformLocation(program, 'red'), widen(build.widenRed));
      gl.uniform1fv(gl.getUniformLocation(program, 'green'), widen(build.widenGreen));
      gl.uniform1fv(gl.getUniformLocation(program, 'blue'), widen(build.widenBlue));
      gl.uniform1i(gl.getUniformLocation(program, 'frame'), 0);
      at = { scale: gl.getUniformLocation(program, 'scale'), rows: gl.getUniformLocation(program, 'rows') };
      gl.bindVertexArray(gl.createVertexArray());
      texture = null;
      width = height = 0;
      framed = false;
    }
    setUpGl();

    // A lost context comes back empty: set it up again, and the next frame fills it.
    canvas.addEventListener('webglcontextlost', (e) => e.preventDefault());
    canvas.addEventListener('webglcontextrestored', () => setUpGl());

    function draw() {
      if (!framed || gl.isContextLost()) return;
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    return {
      kind: 'webgl2',
      size(w, h, backWidth, backHeight, cellScale) {
        if (canvas.width !== backWidth) canvas.width = backWidth;
        if (canvas.height !== backHeight) canvas.height = backHeight;
        scale = Math.max(1, cellScale);
        if (gl.isContextLost()) return;
        if (w !== width || h !== height || texture === null) {
          width = w;
          height = h;
          texture = gl.createTexture();
          gl.bindTexture(gl.TEXTURE_2D, texture);
          gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGB565, w, h);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
          gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
          framed = false;
        }
        gl.uniform1i(at.scale, scale);
        gl.uniform1i(at.rows, h);
        draw();
      },
      show(buffer, pointer, pitch) {
        if (gl.isContextLost() || texture === null) return;
        const words = (pitch >> 1) * (height - 1) + width;
        if (view === null || view.buffer !== buffer || view.byteOffset !== pointer || view.length !== words) {
          view = new Uint16Array(buffer, pointer, words);
        }
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 2);
        gl.pixelStorei(gl.UNPACK_ROW_LENGTH, pitch >> 1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGB, gl.UNSIGNED_SHORT_5_6_5, view);
        framed = true;
        draw();
      },
      redraw: draw,
    };
  }

  function canvasPresenter(canvas) {
    const context = canvas.getContext('2d', { alpha: false });
    const source = self.OffscreenCanvas ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    const sourceContext = source.getContext('2d', { alpha: false });
    let width = 0, height = 0, image = null, sourceStale = false;

    // The device's RGBA words, seen in place (a new view once the memory has grown).
    function frameAt(buffer, pointer) {
      if (image === null || image.data.buffer !== buffer || image.data.byteOffset !== pointer ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(buffer, pointer, width * height * 4), width, height);
      }
      return image;
    }

    // At one device pixel a cell the picture goes straight onto the canvas; larger, it is put
    // on a canvas of its own and drawn from there scaled, without smoothing.
    function draw() {
      if (image === null || image.data.length === 0) return;
      if (canvas.width === width && canvas.height === height) {
        context.putImageData(image, 0, 0);
        return;
      }
      if (sourceStale) {
        sourceContext.putImageData(image, 0, 0);
        sourceStale = false;
      }
      context.imageSmoothingEnabled = false;
      context.drawImage(source, 0, 0, canvas.width, canvas.height);
    }

    return {
      kind: '2d',
      size(w, h, backWidth, backHeight) {
        if (canvas.width !== backWidth) canvas.width = backWidth;
        if (canvas.height !== backHeight) canvas.height = backHeight;
        if (w !== width || h !== height) {
          width = source.width = w;
          height = source.height = h;
          image = null;
        }
        sourceStale = true;
        draw();
      },
      show(buffer, pointer) {
        frameAt(buffer, pointer);
        sourceStale = true;
        draw();
      },
      redraw: draw,
    };
  }


  // A renderer on the CPU (SwiftShader, llvmpipe): there the GPU's work is the main cost.
  function drawnInSoftware(gl) {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    return /swiftshader|llvmpipe|softpipe|software/i.test(name);
  }

  // WebGL 2 on a GPU, tried on a canvas of its own so that the display's canvas stays free for
  // 2D where it is missing or drawn in software.
  function gpuWebgl() {
    const probe = self.OffscreenCanvas ? new OffscreenCanvas(1, 1) : document.createElement('canvas');
    const gl = probe.getContext('webgl2', { failIfMajorPerformanceCaveat: true });
    if (!gl) return false;
    const software = drawnInSoftware(gl);
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return !software;
  }

  // The presenter of RGB565 frames for a canvas (on the page or offscreen) that has no context
  // yet. webgl: 'auto' takes WebGL 2 where the browser has it on a GPU (drawn in software it costs
  // more than the 2D canvas), 'webgl' takes it in software too, 'no' never.
  function createPresenter(canvas, webgl) {
    if (webgl === 'webgl' || (webgl === 'auto' && gpuWebgl())) {
      const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false, stencil: false,
                                               premultipliedAlpha: false, preserveDrawingBuffer: false });
      if (gl) {
        try {
          return glPresenter(canvas, gl);
        } catch (e) {
          console.log('nubilo: WebGL cannot show the display (' + (e.message || e) + '); the 2D canvas does');
          return null;
        }
      }
    }
    return canvasPresenter(canvas);
  }

  return { layout, defaultScreen, scaleForZoom, createPresenter };
})();
