// The WebGL side of the web layer's OpenGL 1.1 subset (window/web/gl/webgl.h): a
// window's WebGL 2 (or 1) context, the one program that draws the subset's lit, shaded
// triangles, textures, and the clears and draws; and the context's objects made again
// when the browser gives a lost context back. The page hears of the loss through
// Module.onGraphicsLost(lost).

var HallwayWebGL = {
  $PageGL__deps: ['$Page'],
  $PageGL: {
    contexts: {},      // page context number -> {gl, program, buffer, textures, ...}
    current: null,

    shaders: {
      vertex: 'attribute vec4 clip; attribute vec4 colour; attribute vec2 texCoord;' +
              'varying vec4 vColour; varying vec2 vTexCoord;' +
              'void main() { gl_Position = clip; vColour = colour; vTexCoord = texCoord; }',
      // Texture environment modulate: the texel times the vertex colour.
      fragment: 'precision highp float; uniform sampler2D image; uniform bool textured;' +
                'varying vec4 vColour; varying vec2 vTexCoord;' +
                'void main() { gl_FragColor = textured ? texture2D(image, vTexCoord) * vColour : vColour; }'
    },

    buildProgram: function(gl) {
      function shader(type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
      }
      var program = gl.createProgram();
      gl.attachShader(program, shader(gl.VERTEX_SHADER, PageGL.shaders.vertex));
      gl.attachShader(program, shader(gl.FRAGMENT_SHADER, PageGL.shaders.fragment));
      gl.bindAttribLocation(program, 0, 'clip');
      gl.bindAttribLocation(program, 1, 'colour');
      gl.bindAttribLocation(program, 2, 'texCoord');
      gl.linkProgram(program);
      return gl.getProgramParameter(program, gl.LINK_STATUS) ? program : null;
    },

    // The context's own WebGL objects: its program, the vertex buffer and the uniforms.
    build: function(c) {
      var gl = c.gl;
      c.program = PageGL.buildProgram(gl);
      if (!c.program) return false;
      c.buffer = gl.createBuffer();
      c.textured = gl.getUniformLocation(c.program, 'textured');
      c.image = gl.getUniformLocation(c.program, 'image');
      return true;
    },

    bind: function(c) {
      var gl = c.gl;
      gl.useProgram(c.program);
      gl.uniform1i(c.image, 0);
      gl.bindBuffer(gl.ARRAY_BUFFER, c.buffer);
      for (var i = 0; i < 3; ++i) gl.enableVertexAttribArray(i);
    },

    // A restored context has lost every object of its own: they are made again, each
    // texture empty with its filters (the program loads its pictures again every frame),
    // and the state the subset set.
    restore: function(c) {
      if (!PageGL.build(c)) return;
      var gl = c.gl;
      for (var number in c.textures) {
        c.textures[number] = gl.createTexture();
        if (c.filters[number]) PageGL.filter(c, number, c.filters[number]);
      }
      if (c.viewport) gl.viewport.apply(gl, c.viewport);
      if (PageGL.current === c) PageGL.bind(c);
      c.lost = false;
      if (Module['onGraphicsLost']) Module['onGraphicsLost'](false);
    },

    // NOTE: a GPU reset or a driver update takes the context away; the browser gives it
    // back only to a page that cancels the loss.
    watchLoss: function(c, canvas) {
      c.canvas = canvas;
      c.onLost = function(e) {
        e.preventDefault();
        c.lost = true;
        if (Module['onGraphicsLost']) Module['onGraphicsLost'](true);
      };
      c.onRestored = function() { PageGL.restore(c); };
      canvas.addEventListener('webglcontextlost', c.onLost);
      canvas.addEventListener('webglcontextrestored', c.onRestored);
    },

    filter: function(c, number, filters) {
      var gl = c.gl;
      c.filters[number] = filters;
      gl.bindTexture(gl.TEXTURE_2D, c.textures[number]);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filters[0]);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filters[1]);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, filters[2]);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, filters[3]);
    }
  },

  web_gl_context_create__deps: ['$Page', '$PageGL'],
  web_gl_context_create: function(window) {
    var w = Page.windows[window];
    if (!w) return 0;
    // No alpha (the canvas is opaque, as a window is), a depth buffer, no multisampling.
    // WebGL 2 takes textures of any size with every wrap mode, as desktop OpenGL does;
    // WebGL 1 draws a texture whose sides are not powers of two plain white.
    var attributes = {alpha: false, depth: true, stencil: false, antialias: false,
                      preserveDrawingBuffer: false};
    var version = 2;
    var gl = w.canvas.getContext('webgl2', attributes);
    if (!gl) {
      version = 1;
      gl = w.canvas.getContext('webgl', attributes);
    }
    var c = {gl: gl, version: version, textures: {}, filters: {}, viewport: null, lost: false};
    var built = gl && PageGL.build(c);
    if (Module['onGraphics']) Module['onGraphics'](built ? version : 0);
    if (!built) return 0;
    var number = Page.nextNumber++;
    PageGL.contexts[number] = c;
    PageGL.watchLoss(c, w.canvas);
    return number;
  },

  web_gl_context_delete__deps: ['$PageGL'],
  web_gl_context_delete: function(number) {
    var c = PageGL.contexts[number];
    if (!c) return;
    if (PageGL.current === c) PageGL.current = null;
    // The context ends here on purpose: its loss is no news for the visitor.
    c.canvas.removeEventListener('webglcontextlost', c.onLost);
    c.canvas.removeEventListener('webglcontextrestored', c.onRestored);
    if (c.lost && Module['onGraphicsLost']) Module['onGraphicsLost'](false);
    var lose = c.gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    delete PageGL.contexts[number];
  },

  web_gl_context_any_size__deps: ['$PageGL'],
  web_gl_context_any_size: function(number) {
    var c = PageGL.contexts[number];
    return c && c.version >= 2 ? 1 : 0;
  },

  web_gl_make_current__deps: ['$PageGL'],
  web_gl_make_current: function(number) {
    var c = PageGL.contexts[number];
    PageGL.current = c || null;
    if (c) PageGL.bind(c);
  },

  web_gl_max_texture_size__deps: ['$PageGL'],
  web_gl_max_texture_size: function(number) {
    var c = PageGL.contexts[number];
    return c ? c.gl.getParameter(c.gl.MAX_TEXTURE_SIZE) : 0;
  },

  web_gl_viewport__deps: ['$PageGL'],
  web_gl_viewport: function(x, y, width, height) {
    var c = PageGL.current;
    if (!c) return;
    c.viewport = [x, y, width, height];
    c.gl.viewport(x, y, width, height);
  },

  web_gl_clear__deps: ['$PageGL'],
  web_gl_clear: function(colour, depth, rgba, clearDepth) {
    var c = PageGL.current;
    if (!c) return;
    var gl = c.gl, mask = 0;
    if (colour) {
      gl.clearColor(HEAPF32[rgba >> 2], HEAPF32[(rgba >> 2) + 1], HEAPF32[(rgba >> 2) + 2],
                    HEAPF32[(rgba >> 2) + 3]);
      mask |= gl.COLOR_BUFFER_BIT;
    }
    if (depth) {
      gl.clearDepth(clearDepth);
      mask |= gl.DEPTH_BUFFER_BIT;
    }
    if (mask) gl.clear(mask);
  },

  web_gl_texture_create__deps: ['$Page', '$PageGL'],
  web_gl_texture_create: function() {
    var c = PageGL.current;
    if (!c) return 0;
    var number = Page.nextNumber++;
    c.textures[number] = c.gl.createTexture();
    return number;
  },

  web_gl_texture_delete__deps: ['$PageGL'],
  web_gl_texture_delete: function(number) {
    var c = PageGL.current;
    if (!c || !(number in c.textures)) return;
    // A texture made while the context was lost has no WebGL object.
    if (c.textures[number]) c.gl.deleteTexture(c.textures[number]);
    delete c.textures[number];
    delete c.filters[number];
  },

  web_gl_texture_image__deps: ['$PageGL'],
  web_gl_texture_image: function(number, width, height, format, pixels, alignment) {
    var c = PageGL.current;
    if (!c || !c.textures[number]) return;
    var gl = c.gl;
    var bytesPerPixel = format === gl.RGBA ? 4 : 3;
    var stride = Math.ceil(width * bytesPerPixel / alignment) * alignment;
    var data = pixels ? HEAPU8.subarray(pixels, pixels + stride * (height - 1) + width * bytesPerPixel) : null;
    gl.bindTexture(gl.TEXTURE_2D, c.textures[number]);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, alignment);
    gl.texImage2D(gl.TEXTURE_2D, 0, format, width, height, 0, format, gl.UNSIGNED_BYTE, data);
  },

  web_gl_texture_filters__deps: ['$PageGL'],
  web_gl_texture_filters: function(number, minFilter, magFilter, wrapS, wrapT) {
    var c = PageGL.current;
    if (!c || !(number in c.textures)) return;
    PageGL.filter(c, number, [minFilter, magFilter, wrapS, wrapT]);
  },

  web_gl_draw__deps: ['$PageGL'],
  web_gl_draw: function(vertices, count, texture, depthTest, depthFunc) {
    var c = PageGL.current;
    if (!c || count <= 0) return;
    var gl = c.gl;
    gl.bindBuffer(gl.ARRAY_BUFFER, c.buffer);
    gl.bufferData(gl.ARRAY_BUFFER, HEAPF32.subarray(vertices >> 2, (vertices >> 2) + count * 10),
                  gl.STREAM_DRAW);
    gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 40, 0);
    gl.vertexAttribPointer(1, 4, gl.FLOAT, false, 40, 16);
    gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 40, 32);
    if (depthTest) {
      gl.enable(gl.DEPTH_TEST);
      gl.depthFunc(depthFunc);
    } else {
      gl.disable(gl.DEPTH_TEST);
    }
    var image = texture && c.textures[texture];
    gl.uniform1i(c.textured, image ? 1 : 0);
    if (image) {
      gl.activeTexture(gl.TEXTURE0);
      gl.bindTexture(gl.TEXTURE_2D, image);
    }
    gl.drawArrays(gl.TRIANGLES, 0, count);
  }
};

mergeInto(LibraryManager.library, HallwayWebGL);
