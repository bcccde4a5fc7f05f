#!/usr/bin/env python3
"""Writes kiva/fw/Kiva/Engine/Fw/Menu/MenuCaptions.cpp: the window menu's built-in caption
text (one ini section per language, one key per menu row) as a UTF-16 literal."""
import sys

LANGS = ["English", "German", "French", "Italian", "Spanish", "Korean", "TraditionalChinese", "Japanese"]
ADV = ["Advanced", "Erweitert", "Avancé", "Avanzato", "Avanzado", "고급", "進階", "高品質"]
STD = ["Standard", "Standard", "Standard", "Standard", "Estándar", "표준", "標準", "標準"]
RES = ["3840x2160", "3200x1800", "2880x1620", "2560x1440", "2400x1350", "2160x1215", "1920x1080",
       "1600x900", "1440x810", "1366x768", "1280x720"]

def res_caption(r):
    w, h = r.split("x")
    return w + " x " + (" " if len(h) == 3 else "") + h

ROWS = [
    ("File", ["File", "Datei", "Fichier", "File", "Archivo", "파일", "檔案", "ファイル"]),
    ("File_Reboot", ["Reboot", "Neustart", "Redémarrer", "Riavvia", "Reiniciar", "다시 시작", "重新啟動", "再起動"]),
    ("File_Quit", ["Quit", "Beenden", "Quitter", "Esci", "Salir", "종료", "結束", "終了"]),
    ("Graphics", ["Graphics", "Grafik", "Graphismes", "Grafica", "Gráficos", "그래픽", "圖形", "グラフィック"]),
    ("Graphics_Presentation", ["Display Format", "Anzeigeformat", "Format d'affichage", "Formato",
                               "Modo de pantalla", "표시 형식", "顯示模式", "表示形式"]),
    ("Graphics_Presentation_FullScreen", ["Full Screen", "Vollbild", "Plein écran", "Schermo intero",
                                          "Pantalla completa", "전체 화면", "全螢幕", "フルスクリーン"]),
    ("Graphics_Presentation_Windowed", ["Windowed", "Fenster", "Fenêtré", "Finestra", "Ventana", "창 모드",
                                        "視窗", "ウィンドウ"]),
    ("Graphics_Resolution", ["Display Resolution", "Bildschirmauflösung", "Résolution d'affichage",
                             "Risoluzione", "Resolución de pantalla", "해상도", "解析度", "解像度"]),
] + [("Graphics_Resolution_" + r, [res_caption(r)] * 8) for r in RES] + [
    ("Graphics_Scaling", ["Scale Display Area", "Skalierung", "Redimensionnement", "Ridimensionamento",
                          "Ajuste de escala", "화면 스케일링", "畫面縮放", "画面スケーリング"]),
    ("Graphics_Scaling_Advanced", ADV),
    ("Graphics_Scaling_Standard", STD),
    ("Graphics_Scaling_None", ["No Scaling", "Keine Skalierung", "Pas de redimensionnement",
                               "Non ridimensionare", "Sin ajuste de escala", "없음", "無", "なし"]),
    ("Graphics_ColorCorrection", ["Colour Correction", "Farbkorrektur", "Correction des couleurs",
                                  "Correzione colore", "Corrección de color", "색 보정", "色彩校正", "色補正"]),
    ("Graphics_ColorCorrection_Advanced", ADV),
    ("Graphics_ColorCorrection_Standard", STD),
    ("Graphics_Glare", ["Glare Adjustment", "Blendeffekt", "Éblouissement", "Bagliore", "Resplandor",
                        "글레어", "眩光", "グレア"]),
    ("Graphics_Glare_Advanced", ADV),
    ("Graphics_Glare_Standard", STD),
    ("Graphics_DepthOfField", ["Depth of Field Adjustment", "Schärfentiefe", "Profondeur de champ",
                               "Profondità di campo", "Profundidad de campo", "피사계 심도", "景深", "被写界深度"]),
    ("Graphics_DepthOfField_Advanced", ADV),
    ("Graphics_DepthOfField_Standard", STD),
    ("Graphics_Shadowing", ["Shadowing", "Schatten", "Ombres", "Ombre", "Sombras", "그림자", "陰影", "影"]),
    ("Graphics_Shadowing_Advanced", ADV),
    ("Graphics_Shadowing_Standard", STD),
    ("Graphics_Lighting", ["Lighting", "Beleuchtung", "Éclairage", "Illuminazione", "Iluminación", "조명",
                           "光源", "ライティング"]),
    ("Graphics_Lighting_Advanced", ADV),
    ("Graphics_Lighting_Standard", STD),
    ("Graphics_TextureFiltering", ["Texture Filtering", "Texturfilterung", "Filtrage des textures",
                                   "Filtro texture", "Filtrado de texturas", "텍스처 필터링", "材質過濾",
                                   "テクスチャフィルタリング"]),
    ("Graphics_TextureFiltering_Advanced", ADV),
    ("Graphics_TextureFiltering_Standard", STD),
    ("Graphics_FrameRate", ["Frame Rate", "Bildrate", "Fréquence d'images", "Frequenza fotogrammi",
                            "Velocidad de fotogramas", "프레임 레이트", "影格率", "フレームレート"]),
    ("Graphics_FrameRate_Variable", ["Dynamic", "Dynamisch", "Dynamique", "Dinamico", "Dinamico", "변동적",
                                     "變動式", "変動"]),
    ("Graphics_FrameRate_Stability", ["Fixed", "Fixiert", "Fixe", "Fisso", "Fisso", "안정적", "固定", "安定"]),
    ("Control", ["Control Options", "Steuerung", "Commandes", "Controlli", "Controles", "조작 설정",
                 "操作設定", "操作設定"]),
    ("Control_ConfirmButtonLayout", ["Confirm Button Assignment", "Bestätigungstaste", "Bouton de confirmation",
                                     "Tasto di conferma", "Botón de confirmación", "결정 버튼 설정",
                                     "確認按鈕配置", "決定ボタン配置"]),
    ("Control_ConfirmButtonLayout_Opposite", ["Type 1", "Layout 1", "Type 1", "Tipo 1", "Tipo 1", "TYPE 1",
                                              "第1型", "タイプ１"]),
    ("Control_ConfirmButtonLayout_Normal", ["Type 2", "Layout 2", "Type 2", "Tipo 2", "Tipo 2", "TYPE 2",
                                            "第2型", "タイプ２"]),
    ("Debug", ["Debug", "Debug(de)", "Debug(fr)", "Debug(it)", "Debug(es)", "Debug(ko)", "Debug(zh)",
               "デバッグ"]),
    ("Debug_About", ["About", "About(de)", "About(fr)", "About(it)", "About(es)", "About(ko)", "About(zh)",
                     "バージョン情報"]),
]
assert len(ROWS) == 50

def esc(s):
    return s.replace("\\", "\\\\").replace('"', '\\"')

out = ["// Generated by tools/captions/make_captions.py: the window menu's captions in eight languages.",
       "#include <Kiva/Engine/Fw/Menu/MenuCaptions.h>", "",
       "namespace Varn::Kiva::Engine::Fw::Framework::Menu {", "",
       "// UTF-16, CR LF line ends, names and captions padded with blanks (the ini reader trims them).",
       "const char16_t kMenuCaptionText[] ="]
for li, lang in enumerate(LANGS):
    out.append('    u"' + esc(("[" + lang + "]").ljust(40)) + '\\r\\n"')
    for key, caps in ROWS:
        line = key.ljust(37) + "= " + caps[li].ljust(32)
        out.append('    u"' + esc(line) + '\\r\\n"')
    out.append('    u"\\r\\n"')
out[-1] = out[-1] + ";"
out += ["", "}  // namespace Varn::Kiva::Engine::Fw::Framework::Menu", ""]
# One output file; anything else is refused in one line, writing nothing.
if len(sys.argv) != 2:
    sys.exit("usage: make_captions.py OUTPUT.cpp")
try:
    with open(sys.argv[1], "w", encoding="utf-8") as f:
        f.write("\n".join(out))
except OSError as e:
    sys.exit("make_captions.py: cannot write %s: %s" % (sys.argv[1], e.strerror))
