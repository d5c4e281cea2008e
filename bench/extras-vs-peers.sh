#!/usr/bin/env bash
# The extra tools against the programs people would use instead: an SVG drawing of 3000 shapes to
# a 2048-pixel PNG against rsvg-convert, a quote card against ImageMagick's caption:, a word
# document to PDF against a bare headless LibreOffice (its profile kept warm, and a fresh one each
# run as ours is: the profile is thrown away after every conversion), and the installed font
# families against fc-list.
# Goals: svg.png ≤ 1.1× rsvg-convert, socialcard ≤ 1.0× convert caption:, office2pdf ≤ 1.1× soffice,
# fonts.installed ≤ 1.5× fc-list.
# Usage: bench/extras-vs-peers.sh [build folder] [runs] (default: build/release, 5)
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
need_release
need hyperfine rsvg-convert convert soffice fc-list python3
runs=${2:-5}

/usr/bin/python3 - "$work" <<'PY'
import random, sys, zipfile
random.seed(7)
shapes = []
for i in range(3000):
    x, y, r = random.uniform(0, 1000), random.uniform(0, 500), random.uniform(2, 40)
    c = '#%06x' % random.randrange(1 << 24)
    if i % 3 == 0:
        shapes.append(f'<circle cx="{x:.3f}" cy="{y:.3f}" r="{r:.3f}" fill="{c}" opacity="0.7"/>')
    elif i % 3 == 1:
        shapes.append(f'<rect x="{x:.3f}" y="{y:.3f}" width="{r*2:.3f}" height="{r:.3f}" fill="{c}"/>')
    else:
        shapes.append(f'<path d="M{x:.2f} {y:.2f} q {r:.2f} {-r:.2f} {2*r:.2f} 0 t {2*r:.2f} 0" '
                      f'stroke="{c}" stroke-width="3" fill="none"/>')
svg = ('<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="500">'
       '<defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/>'
       '<stop offset="1" stop-color="#ccd"/></linearGradient></defs>'
       '<rect width="1000" height="500" fill="url(#g)"/>' + ''.join(shapes) + '</svg>')
open(sys.argv[1] + '/drawing.svg', 'w').write(svg)
z = zipfile.ZipFile(sys.argv[1] + '/report.docx', 'w')
z.writestr('[Content_Types].xml', '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
z.writestr('_rels/.rels', '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
paras = ''.join(f'<w:p><w:r><w:t>Paragraph {i}: the quarter went well, and the next one will too.</w:t></w:r></w:p>' for i in range(200))
z.writestr('word/document.xml', '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' + paras + '</w:body></w:document>')
z.close()
PY

out="$work/out"
fresh='rm -rf '"$out"' && mkdir -p '"$out"
quote="Small changes, shipped often, beat big ones shipped late. Ship it."

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant svg.png 2048" "$q run svg.png -p width=2048 $work/drawing.svg -o $out" \
    -n "rsvg-convert -w 2048" "rsvg-convert -w 2048 -o $out/peer.png $work/drawing.svg"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant socialcard" "$q run socialcard.1200x630 -p theme=dark -p author=@quorvant -t '$quote' -o $out" \
    -n "convert caption:" "convert -size 1074x454 -background '#0a0a0a' -fill '#ededed' \
        -font DejaVu-Sans-Bold -pointsize 69 caption:'$quote' -gravity center -extent 1200x630 \
        $out/peer.png"

hyperfine --runs "$runs" --warmup 1 --prepare "$fresh" \
    -n "quorvant fonts.installed" "$q run fonts.installed" \
    -n "fc-list : family" "fc-list : family"

# LibreOffice's own start dominates; fewer runs. Setting up a new profile costs about a quarter
# of a run, so the like-for-like peer is the one with a fresh profile.
hyperfine --runs 3 --warmup 1 --prepare "$fresh; rm -rf $work/fresh-profile" \
    -n "quorvant office2pdf" "$q run office2pdf $work/report.docx -o $out" \
    -n "soffice --convert-to pdf (fresh profile)" "soffice --headless --norestore \
        -env:UserInstallation=file://$work/fresh-profile --convert-to pdf --outdir $out \
        $work/report.docx" \
    -n "soffice --convert-to pdf (profile kept)" "soffice --headless --norestore \
        -env:UserInstallation=file://$work/profile --convert-to pdf --outdir $out \
        $work/report.docx"
