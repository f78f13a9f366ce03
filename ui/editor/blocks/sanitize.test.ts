import { describe, expect, it } from 'vitest';
import { allowedAddress, cleanStyle, sanitizeHtml } from './sanitize';

function clean(html: string): string {
  const div = document.createElement('div');
  div.appendChild(sanitizeHtml(html));
  return div.innerHTML;
}

describe('the HTML sanitiser', () => {
  it.each([
    ['script with its content', '<p>a<script>alert(1)</script></p>', '<p>a</p>'],
    ['event attributes', '<img src="https://e.x/a.png" onerror="alert(1)" onload=x>', '<img src="https://e.x/a.png">'],
    ['javascript: href', '<a href="javascript:alert(1)">x</a>', '<a>x</a>'],
    ['javascript: behind entities', '<a href="&#106;ava&#x73;cript&colon;alert(1)">x</a>', '<a>x</a>'],
    ['javascript: split by a tab', '<a href="java\tscript:alert(1)">x</a>', '<a>x</a>'],
    ['srcdoc on a frame', '<iframe srcdoc="<script>parent.x()</script>" src="https://e.x/"></iframe>', '<iframe src="https://e.x/"></iframe>'],
    ['svg with script', '<svg><script>alert(1)</script><a xlink:href="javascript:x">t</a></svg>', ''],
    ['svg onload', '<svg onload="alert(1)"><circle r="1"/></svg>ok', 'ok'],
    ['style element', '<style>body{display:none}</style><b>x</b>', '<b>x</b>'],
    ['unknown tag keeps its content', '<marquee>moving</marquee>', 'moving'],
    ['object and embed', '<object data="x.swf"><embed src="x"></object>y', 'y'],
    ['ids are prefixed', '<label for="n">N</label><div id="n"></div>', '<label for="vk-note-n">N</label><div id="vk-note-n"></div>'],
    ['protocol-relative becomes https', '<img src="//cdn.e.x/a.png">', '<img src="https://cdn.e.x/a.png">'],
    ['data image source stays', '<img src="data:image/png;base64,AAAA">', '<img src="data:image/png;base64,AAAA">'],
    ['data html link goes', '<a href="data:text/html,<script>x</script>">x</a>', '<a>x</a>'],
    ['mailto and anchors stay', '<a href="mailto:a@b.c">m</a><a href="#top">t</a>', '<a href="mailto:a@b.c">m</a><a href="#top">t</a>'],
    ['empty named anchor dropped', '<a name="x"></a>text', 'text'],
    ['form controls are inert', '<form action="https://e.x"><input name="q"><button>Go</button></form>', '<form><input disabled=""><button disabled="">Go</button></form>'],
    ['base and meta go', '<base href="https://evil/"><meta http-equiv="refresh" content="0;url=https://evil">x', 'x'],
  ])('%s', (_name, html, expected) => expect(clean(html)).toBe(expected));

  it.each([
    ['color: red; position: fixed', 'color: red'],
    ['background: url(https://e.x/a.png); padding-top: 4px', 'padding-top: 4px'],
    ['width: expression(alert(1)); margin: 0 auto', 'margin: 0 auto'],
    ['color: javascript', ''],
    [`font-size: ${'1'.repeat(201)}px`, ''],
  ])('style %s', (style, expected) => expect(cleanStyle(style)).toBe(expected));

  it.each([
    ['https://e.x', 'href', 'https://e.x'],
    ['  JAVASCRIPT:alert(1)', 'href', null],
    ['data:image/svg+xml,<svg onload=x>', 'img-src', null],
    ['vbscript:x', 'src', null],
    ['#anchor', 'src', null],
  ] as const)('address %s for %s', (value, kind, expected) => expect(allowedAddress(value, kind)).toBe(expected));
});
